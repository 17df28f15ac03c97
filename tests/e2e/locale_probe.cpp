// Test helper, built by the same toolchain as the analysers and started the
// same way: prints the locale that setlocale(LC_ALL, "") takes from this
// process's environment and a value printed with %f under it. A locale that
// the C library cannot load (missing, or compiled for another byte order)
// is refused in silence, so only a run on the target itself tells whether
// a comma-decimal locale is really in effect there.
#include <clocale>
#include <cstdio>

int main()
{
    const char* taken = std::setlocale(LC_ALL, "");
    std::printf("%s %f\n", taken != nullptr ? taken : "(refused)", -0.5);
    return taken != nullptr ? 0 : 1;
}
