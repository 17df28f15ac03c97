/*
 * Gathers bytes from chunks of any size until a line feed hands the line to the sink; finish then
 * delivers an unterminated rest.
 */
#include "capture/line_splitter.h"

#include <algorithm>

void LineSplitter::feed(const char* data, std::size_t size)
{
    for (std::size_t i = 0; i < size; i++) {
        if (data[i] == '\n') {
            deliver(true);
        } else {
            buffer_[length_ % buffer_.size()] = data[i];
            length_++;
        }
    }
}

void LineSplitter::finish()
{
    if (length_ > 0) {
        deliver(false);
    }
}

void LineSplitter::deliver(bool terminated)
{
    number_++;
    // A line of 4100 bytes has overwritten indexes 0 to 3, so its oldest kept byte is at 4.
    if (length_ > buffer_.size()) {
        // The ring's oldest byte is where the next one would go.
        std::rotate(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(length_ % buffer_.size()),
                    buffer_.end());
    }
    sink_(std::string_view(buffer_.data(), std::min(length_, buffer_.size())), number_, terminated, length_);
    length_ = 0;
}
