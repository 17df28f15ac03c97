// A QEMU TCG plugin that counts the guest instructions a board executes from
// reset up to its first `wfi`, and within named spans of the run: from a
// function's entry to the instruction it returns to.
//
//   -plugin libinstruction_count.so,out=FILE[,span=NAME:ENTRY:RETURN[:RETURN...]]...
//
// ENTRY and RETURN are guest addresses (0x... in hex): a span opens when the
// instruction at ENTRY executes and closes when one at a RETURN address
// executes, so it includes everything the function calls. Its entry
// executing again while it is open (a loop back to it) changes nothing; a
// function that calls itself cannot be bracketed this way, as its inner
// call returns inside it. A span may open and close many times; its count
// is the sum. When the first `wfi` is reached, the counts are written to
// FILE (written aside and renamed, so a reader never sees half of it):
//
//   stop wfi
//   instructions N      every instruction up to the wfi, the wfi included
//   span NAME N CALLS   per span, in the order given; "open" instead of
//                       CALLS for one that was still open at the wfi
//
// If QEMU ends first, the file says "stop exit" with the counts so far.
#include "qemu_plugin_api.h"

#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int qemu_plugin_version = 1;

namespace {

// Everything lives in plain arrays with no destructors: QEMU calls the exit
// callback from its own atexit handler, after a shared library's static
// objects may already have been destroyed.
constexpr std::size_t max_spans = 16;
constexpr std::size_t max_returns = 8;
constexpr std::size_t max_markers = max_spans * (1 + max_returns);

struct Span {
    char name[32];
    std::uint64_t entry;
    std::uint64_t returns[max_returns];
    std::size_t n_returns;
    std::uint64_t opened_at;  // `executed` when the span last opened
    std::uint64_t counted;
    std::uint64_t calls;
    bool open;
};

// An instruction address with something to do when it executes.
struct Marker {
    std::uint64_t address;
    std::size_t opens[max_spans];  // indices into spans
    std::size_t n_opens;
    std::size_t closes[max_spans];
    std::size_t n_closes;
};

// One byte pattern that is a wfi on the guest.
struct Encoding {
    std::size_t size;
    unsigned char bytes[4];
};

// The run is counted on one vCPU: every board here has a single core, and
// QEMU runs a single core's callbacks on one thread.
std::uint64_t executed = 0;
bool stopped = false;
Span spans[max_spans];
std::size_t n_spans = 0;
Marker markers[max_markers];  // fixed once installed: callbacks hold pointers
std::size_t n_markers = 0;
Encoding wfi_encodings[2];
std::size_t n_wfi_encodings = 0;
char out_path[PATH_MAX];

// Thumb's 16-bit and 32-bit wfi; RISC-V's wfi. Bytes in memory order (both
// guests are little-endian; a 32-bit Thumb instruction is two halfwords,
// the first one first).
bool choose_wfi(const char* target)
{
    if (std::strcmp(target, "arm") == 0) {
        wfi_encodings[0] = {2, {0x30, 0xbf, 0, 0}};
        wfi_encodings[1] = {4, {0xaf, 0xf3, 0x03, 0x80}};
        n_wfi_encodings = 2;
    } else if (std::strcmp(target, "riscv32") == 0 || std::strcmp(target, "riscv64") == 0) {
        wfi_encodings[0] = {4, {0x73, 0x00, 0x50, 0x10}};
        n_wfi_encodings = 1;
    } else {
        return false;
    }
    return true;
}

bool is_wfi(const qemu_plugin_insn* insn)
{
    const std::size_t size = qemu_plugin_insn_size(insn);
    const void* data = qemu_plugin_insn_data(insn);
    for (std::size_t i = 0; i < n_wfi_encodings; i++) {
        const Encoding& e = wfi_encodings[i];
        if (e.size == size && std::memcmp(data, e.bytes, size) == 0) {
            return true;
        }
    }
    return false;
}

void write_counts(const char* why)
{
    char aside[PATH_MAX + 8];
    std::snprintf(aside, sizeof aside, "%s.part", out_path);
    std::FILE* f = std::fopen(aside, "w");
    if (f == nullptr) {
        std::fprintf(stderr, "instruction_count: cannot write %s\n", aside);
        return;
    }
    std::fprintf(f, "stop %s\ninstructions %" PRIu64 "\n", why, executed);
    for (std::size_t i = 0; i < n_spans; i++) {
        const Span& s = spans[i];
        if (s.open) {
            std::fprintf(f, "span %s %" PRIu64 " open\n", s.name, s.counted + (executed - s.opened_at));
        } else {
            std::fprintf(f, "span %s %" PRIu64 " %" PRIu64 "\n", s.name, s.counted, s.calls);
        }
    }
    const bool written = std::fclose(f) == 0;
    if (!written || std::rename(aside, out_path) != 0) {
        std::fprintf(stderr, "instruction_count: cannot write %s\n", out_path);
    }
}

void stop(const char* why)
{
    if (!stopped) {
        stopped = true;
        write_counts(why);
    }
}

// Each callback runs before its instruction executes, and the instruction is
// counted last: a span that closes here leaves it out, one that opens here
// takes it in. The first wfi is the last instruction of the whole count.
void on_marker(unsigned int, void* userdata)
{
    const Marker& m = *static_cast<const Marker*>(userdata);
    for (std::size_t k = 0; k < m.n_closes; k++) {
        Span& s = spans[m.closes[k]];
        if (s.open) {
            s.counted += executed - s.opened_at;
            s.calls++;
            s.open = false;
        }
    }
    for (std::size_t k = 0; k < m.n_opens; k++) {
        Span& s = spans[m.opens[k]];
        if (!s.open) {
            s.opened_at = executed;
            s.open = true;
        }
    }
    executed++;
}

void on_wfi(unsigned int, void* userdata)
{
    if (userdata != nullptr) {
        on_marker(0, userdata);
    } else {
        executed++;
    }
    stop("wfi");
}

Marker* marker_at(std::uint64_t address)
{
    for (std::size_t i = 0; i < n_markers; i++) {
        if (markers[i].address == address) {
            return &markers[i];
        }
    }
    return nullptr;
}

// Every instruction adds one to the count as it executes (not per block: a
// block can be left part-way by an exception); the few marked ones and any
// wfi do it in their callback instead, after their own work.
void on_translation(qemu_plugin_id_t, qemu_plugin_tb* tb)
{
    const std::size_t n = qemu_plugin_tb_n_insns(tb);
    for (std::size_t i = 0; i < n; i++) {
        qemu_plugin_insn* insn = qemu_plugin_tb_get_insn(tb, i);
        Marker* m = marker_at(qemu_plugin_insn_vaddr(insn));
        if (is_wfi(insn)) {
            qemu_plugin_register_vcpu_insn_exec_cb(insn, on_wfi, QEMU_PLUGIN_CB_NO_REGS, m);
        } else if (m != nullptr) {
            qemu_plugin_register_vcpu_insn_exec_cb(insn, on_marker, QEMU_PLUGIN_CB_NO_REGS, m);
        } else {
            qemu_plugin_register_vcpu_insn_exec_inline(insn, QEMU_PLUGIN_INLINE_ADD_U64, &executed, 1);
        }
    }
}

void on_exit(qemu_plugin_id_t, void*)
{
    stop("exit");
}

// A whole field of hex digits, with or without 0x.
bool parse_address(const char* text, std::uint64_t& address)
{
    if (*text == '\0' || *text == '-' || *text == '+') {
        return false;
    }
    char* end = nullptr;
    address = std::strtoull(text, &end, 16);
    return *end == '\0';
}

// NAME:ENTRY:RETURN[:RETURN...], taken apart in a copy of the argument.
bool parse_span(const char* text)
{
    if (n_spans == max_spans) {
        return false;
    }
    char fields[256];
    if (std::strlen(text) >= sizeof fields) {
        return false;
    }
    std::strcpy(fields, text);
    char* field[2 + max_returns];
    std::size_t n = 0;
    for (char* p = fields;; p++) {
        if (n == 2 + max_returns) {
            return false;
        }
        field[n++] = p;
        p = std::strchr(p, ':');
        if (p == nullptr) {
            break;
        }
        *p = '\0';
    }
    Span& s = spans[n_spans];
    s = Span{};
    if (n < 3 || *field[0] == '\0' || std::strlen(field[0]) >= sizeof s.name || !parse_address(field[1], s.entry)) {
        return false;
    }
    std::strcpy(s.name, field[0]);
    for (std::size_t i = 2; i < n; i++) {
        if (!parse_address(field[i], s.returns[s.n_returns++])) {
            return false;
        }
    }
    n_spans++;
    return true;
}

Marker& marker_for(std::uint64_t address)
{
    if (Marker* m = marker_at(address)) {
        return *m;
    }
    Marker& m = markers[n_markers++];
    m = Marker{};
    m.address = address;
    return m;
}

void place_markers()
{
    for (std::size_t i = 0; i < n_spans; i++) {
        Marker& entry = marker_for(spans[i].entry);
        entry.opens[entry.n_opens++] = i;
        for (std::size_t r = 0; r < spans[i].n_returns; r++) {
            // A return listed twice closes the span once.
            Marker& back = marker_for(spans[i].returns[r]);
            if (back.n_closes == 0 || back.closes[back.n_closes - 1] != i) {
                back.closes[back.n_closes++] = i;
            }
        }
    }
}

}  // namespace

int qemu_plugin_install(qemu_plugin_id_t id, const qemu_info_t* info, int argc, char** argv)
{
    if (!choose_wfi(info->target_name)) {
        std::fprintf(stderr, "instruction_count: no wfi known for target %s\n", info->target_name);
        return 1;
    }
    for (int i = 0; i < argc; i++) {
        const char* arg = argv[i];
        if (std::strncmp(arg, "out=", 4) == 0 && std::strlen(arg + 4) < sizeof out_path) {
            std::strcpy(out_path, arg + 4);
        } else if (std::strncmp(arg, "span=", 5) == 0) {
            if (!parse_span(arg + 5)) {
                std::fprintf(stderr,
                             "instruction_count: '%s' is not span=NAME:ENTRY:RETURN[:RETURN...] "
                             "(at most %zu spans of %zu returns each)\n",
                             arg, max_spans, max_returns);
                return 1;
            }
        } else {
            std::fprintf(stderr, "instruction_count: unknown argument '%s'\n", argv[i]);
            return 1;
        }
    }
    if (out_path[0] == '\0') {
        std::fprintf(stderr, "instruction_count: out=FILE is required\n");
        return 1;
    }
    place_markers();
    qemu_plugin_register_vcpu_tb_trans_cb(id, on_translation);
    qemu_plugin_register_atexit_cb(id, on_exit, nullptr);
    return 0;
}
