// The part of QEMU's TCG plugin interface (API version 1, QEMU 7.2) that the
// instruction counter uses, declared from QEMU's published description of
// it: Debian ships no header for it. QEMU resolves these functions in its
// own executable when it loads the plugin, so nothing is linked for them.
#ifndef HARMONIC_ANALYSER_QEMU_PLUGIN_API_H
#define HARMONIC_ANALYSER_QEMU_PLUGIN_API_H

#include <cstddef>
#include <cstdint>

extern "C" {

using qemu_plugin_id_t = std::uint64_t;

// What QEMU tells the plugin about itself when it loads it. The layout is
// QEMU's: it must not change. (QEMU declares the member types in place; they
// are named here only because C++ does not allow a type declared within an
// anonymous union.)
struct qemu_info_version {
    int min;
    int cur;
};

struct qemu_info_system {
    int smp_vcpus;
    int max_vcpus;
};

struct qemu_info_t {
    const char* target_name;  // "arm", "riscv32", ...
    qemu_info_version version;
    bool system_emulation;
    union {
        qemu_info_system system;
    };
};

struct qemu_plugin_tb;
struct qemu_plugin_insn;

enum qemu_plugin_cb_flags {
    QEMU_PLUGIN_CB_NO_REGS,
    QEMU_PLUGIN_CB_R_REGS,
    QEMU_PLUGIN_CB_RW_REGS,
};

enum qemu_plugin_op {
    QEMU_PLUGIN_INLINE_ADD_U64,
};

using qemu_plugin_vcpu_tb_trans_cb_t = void (*)(qemu_plugin_id_t id, qemu_plugin_tb* tb);
using qemu_plugin_vcpu_udata_cb_t = void (*)(unsigned int vcpu_index, void* userdata);
using qemu_plugin_udata_cb_t = void (*)(qemu_plugin_id_t id, void* userdata);

// The plugin's side: QEMU looks both up by name.
__attribute__((visibility("default"))) extern int qemu_plugin_version;
__attribute__((visibility("default"))) int qemu_plugin_install(qemu_plugin_id_t id, const qemu_info_t* info,
                                                               int argc, char** argv);

// QEMU's side.
void qemu_plugin_register_vcpu_tb_trans_cb(qemu_plugin_id_t id, qemu_plugin_vcpu_tb_trans_cb_t cb);
void qemu_plugin_register_atexit_cb(qemu_plugin_id_t id, qemu_plugin_udata_cb_t cb, void* userdata);
std::size_t qemu_plugin_tb_n_insns(const qemu_plugin_tb* tb);
qemu_plugin_insn* qemu_plugin_tb_get_insn(const qemu_plugin_tb* tb, std::size_t idx);
const void* qemu_plugin_insn_data(const qemu_plugin_insn* insn);
std::size_t qemu_plugin_insn_size(const qemu_plugin_insn* insn);
std::uint64_t qemu_plugin_insn_vaddr(const qemu_plugin_insn* insn);
void qemu_plugin_register_vcpu_insn_exec_cb(qemu_plugin_insn* insn, qemu_plugin_vcpu_udata_cb_t cb,
                                            qemu_plugin_cb_flags flags, void* userdata);
void qemu_plugin_register_vcpu_insn_exec_inline(qemu_plugin_insn* insn, qemu_plugin_op op, void* ptr,
                                                std::uint64_t imm);
}

#endif
