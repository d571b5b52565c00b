#include "host/making/install_root.h"

namespace host::making {

// Under qemu-i386 too, /proc/self/exe names the 32-bit program, not the emulator.
std::filesystem::path installRoot() {
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/exe", error).parent_path().parent_path();
}

}  // namespace host::making
