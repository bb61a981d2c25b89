// Replays fuzz inputs without libFuzzer: calls LLVMFuzzerTestOneInput once
// per file named on the command line or found in a directory named there,
// so any compiler can run the corpus as a regression test. A failed check
// aborts; finding no input at all is an error too, so that a wrong path
// cannot pass.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;

void run_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
  // A copy of exactly the input's size lets AddressSanitizer catch reads past it.
  const auto copy = std::make_unique<std::uint8_t[]>(bytes.size());
  std::copy(bytes.begin(), bytes.end(), copy.get());
  LLVMFuzzerTestOneInput(copy.get(), bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
  try {
    int count = 0;
    for (int a = 1; a < argc; ++a) {
      std::vector<fs::path> files;
      if (fs::is_directory(argv[a])) {
        for (const fs::directory_entry& entry : fs::directory_iterator(argv[a])) {
          if (entry.is_regular_file()) files.push_back(entry.path());
        }
        std::sort(files.begin(), files.end());
      } else {
        files.emplace_back(argv[a]);
      }
      for (const fs::path& file : files) {
        std::cout << file.string() << std::endl;
        run_file(file);
        ++count;
      }
    }
    if (count == 0) {
      std::cerr << "no inputs: name input files or directories\n";
      return 1;
    }
    std::cout << count << " inputs replayed\n";
    return 0;
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
}
