// A QEMU TCG plugin that counts the guest instructions a board executes from
// reset up to its first `wfi`, and within named spans of the run: from a
// function's entry to the instruction it returns to.
//
//   -plugin libinstruction_count.so,out=FILE[,span=NAME:ENTRY:RETURN[:RETURN...]]...
//
// ENTRY and RETURN are guest addresses (0x... in hex): a span opens when the
// instruction at ENTRY executes and closes when one at a RETURN address
// executes, so it includes everything the function calls. A span may open
// and close many times; its count is the sum. When the first `wfi` is
// reached, the counts are written to FILE (written aside and renamed, so a
// reader never sees half of it):
//
//   stop wfi
//   instructions N      every instruction up to the wfi, the wfi included
//   span NAME N CALLS   per span, in the order given; "open" instead of
//                       CALLS for one that was still open at the wfi
//
// If QEMU ends first, the file says "stop exit" with the counts so far.
#include "qemu_plugin_api.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

int qemu_plugin_version = 1;

namespace {

struct Span {
    std::string name;
    std::uint64_t entry = 0;
    std::vector<std::uint64_t> returns;
    std::uint64_t opened_at = 0;  // `executed` when the span last opened
    std::uint64_t counted = 0;
    std::uint64_t calls = 0;
    bool open = false;
};

// An instruction address with something to do when it executes.
struct Marker {
    std::uint64_t address = 0;
    std::vector<std::size_t> opens;   // indices into spans
    std::vector<std::size_t> closes;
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
std::vector<Span> spans;
std::vector<Marker> markers;  // fixed once installed: callbacks hold pointers
std::vector<Encoding> wfi_encodings;
std::string out_path;

// Thumb's 16-bit and 32-bit wfi; RISC-V's wfi. Bytes in memory order (both
// guests are little-endian; a 32-bit Thumb instruction is two halfwords,
// the first one first).
bool choose_wfi(const char* target)
{
    if (std::strcmp(target, "arm") == 0) {
        wfi_encodings = {{2, {0x30, 0xbf}}, {4, {0xaf, 0xf3, 0x03, 0x80}}};
    } else if (std::strcmp(target, "riscv32") == 0 || std::strcmp(target, "riscv64") == 0) {
        wfi_encodings = {{4, {0x73, 0x00, 0x50, 0x10}}};
    } else {
        return false;
    }
    return true;
}

bool is_wfi(const qemu_plugin_insn* insn)
{
    const std::size_t size = qemu_plugin_insn_size(insn);
    const void* data = qemu_plugin_insn_data(insn);
    for (const Encoding& e : wfi_encodings) {
        if (e.size == size && std::memcmp(data, e.bytes, size) == 0) {
            return true;
        }
    }
    return false;
}

void write_counts(const char* why)
{
    const std::string aside = out_path + ".part";
    std::FILE* f = std::fopen(aside.c_str(), "w");
    if (f == nullptr) {
        std::fprintf(stderr, "instruction_count: cannot write %s\n", aside.c_str());
        return;
    }
    std::fprintf(f, "stop %s\ninstructions %" PRIu64 "\n", why, executed);
    for (const Span& s : spans) {
        if (s.open) {
            std::fprintf(f, "span %s %" PRIu64 " open\n", s.name.c_str(), s.counted + (executed - s.opened_at));
        } else {
            std::fprintf(f, "span %s %" PRIu64 " %" PRIu64 "\n", s.name.c_str(), s.counted, s.calls);
        }
    }
    const bool written = std::fclose(f) == 0;
    if (!written || std::rename(aside.c_str(), out_path.c_str()) != 0) {
        std::fprintf(stderr, "instruction_count: cannot write %s\n", out_path.c_str());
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
    for (std::size_t i : m.closes) {
        Span& s = spans[i];
        if (s.open) {
            s.counted += executed - s.opened_at;
            s.calls++;
            s.open = false;
        }
    }
    for (std::size_t i : m.opens) {
        Span& s = spans[i];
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
    for (Marker& m : markers) {
        if (m.address == address) {
            return &m;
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

bool parse_address(const std::string& text, std::uint64_t& address)
{
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    address = std::strtoull(text.c_str(), &end, 16);
    return *end == '\0';
}

// NAME:ENTRY:RETURN[:RETURN...]
bool parse_span(const std::string& text)
{
    std::vector<std::string> fields;
    std::size_t from = 0;
    for (;;) {
        const std::size_t colon = text.find(':', from);
        fields.push_back(text.substr(from, colon - from));
        if (colon == std::string::npos) {
            break;
        }
        from = colon + 1;
    }
    if (fields.size() < 3 || fields[0].empty()) {
        return false;
    }
    Span s;
    s.name = fields[0];
    if (!parse_address(fields[1], s.entry)) {
        return false;
    }
    for (std::size_t i = 2; i < fields.size(); i++) {
        std::uint64_t r = 0;
        if (!parse_address(fields[i], r)) {
            return false;
        }
        s.returns.push_back(r);
    }
    spans.push_back(s);
    return true;
}

Marker& marker_for(std::uint64_t address)
{
    if (Marker* m = marker_at(address)) {
        return *m;
    }
    markers.push_back(Marker{address, {}, {}});
    return markers.back();
}

void place_markers()
{
    for (std::size_t i = 0; i < spans.size(); i++) {
        marker_for(spans[i].entry).opens.push_back(i);
        for (std::uint64_t r : spans[i].returns) {
            marker_for(r).closes.push_back(i);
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
        const std::string arg = argv[i];
        if (arg.rfind("out=", 0) == 0) {
            out_path = arg.substr(4);
        } else if (arg.rfind("span=", 0) == 0) {
            if (!parse_span(arg.substr(5))) {
                std::fprintf(stderr, "instruction_count: '%s' is not span=NAME:ENTRY:RETURN[:RETURN...]\n",
                             argv[i]);
                return 1;
            }
        } else {
            std::fprintf(stderr, "instruction_count: unknown argument '%s'\n", argv[i]);
            return 1;
        }
    }
    if (out_path.empty()) {
        std::fprintf(stderr, "instruction_count: out=FILE is required\n");
        return 1;
    }
    place_markers();
    qemu_plugin_register_vcpu_tb_trans_cb(id, on_translation);
    qemu_plugin_register_atexit_cb(id, on_exit, nullptr);
    return 0;
}
