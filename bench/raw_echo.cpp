// raw_echo: the floor for the terminal benchmarks. It does the least a
// program can do with a key: read it in raw mode and write the same bytes
// back. Ctrl-D or end of input ends it.
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

termios saved_modes;
bool modes_saved = false;

void restore_modes() {
  if (modes_saved) tcsetattr(0, TCSANOW, &saved_modes);
}

bool write_all(const char* bytes, size_t length) {
  while (length > 0) {
    const ssize_t n = write(1, bytes, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    length -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

int main() {
  if (tcgetattr(0, &saved_modes) == 0) {
    modes_saved = true;
    std::atexit(restore_modes);
    termios raw = saved_modes;
    cfmakeraw(&raw);
    tcsetattr(0, TCSANOW, &raw);
  }
  constexpr char ctrl_d = 0x04;
  char buffer[4096];
  while (true) {
    const ssize_t n = read(0, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    const auto length = static_cast<size_t>(n);
    const void* end = std::memchr(buffer, ctrl_d, length);
    const size_t echoed =
        end ? static_cast<size_t>(static_cast<const char*>(end) - buffer) : length;
    if (!write_all(buffer, echoed) || end != nullptr) break;
  }
  return 0;
}
