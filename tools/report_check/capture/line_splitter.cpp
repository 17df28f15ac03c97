/*
 * Gathers bytes in a fixed buffer across feed() calls and passes on each line at its line feed;
 * finish() delivers a last line that has none.
 */
#include "capture/line_splitter.h"

bool LineSplitter::feed(const char* data, std::size_t size)
{
    for (std::size_t i = 0; i < size && !too_long_; i++) {
        if (data[i] == '\n') {
            number_++;
            sink_(std::string_view(buffer_.data(), length_), number_, true);
            length_ = 0;
        } else if (length_ == buffer_.size()) {
            // Byte 4097 of a line ends up here; 4096 bytes and a line feed still pass.
            too_long_ = true;
        } else {
            buffer_[length_++] = data[i];
        }
    }
    return !too_long_;
}

bool LineSplitter::finish()
{
    if (!too_long_ && length_ > 0) {
        number_++;
        sink_(std::string_view(buffer_.data(), length_), number_, false);
        length_ = 0;
    }
    return !too_long_;
}
