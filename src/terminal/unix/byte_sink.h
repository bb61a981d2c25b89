// Where a screen's bytes go: the terminal, or a test's buffer.
#pragma once

#include <string_view>

namespace fieldentry {

class ByteSink {
 public:
  virtual void write(std::string_view bytes) = 0;

 protected:
  ~ByteSink() = default;
};

}  // namespace fieldentry
