#pragma once
#include <cstring>
#include <string>
#include <string_view>

// A private copy of a text, kept apart from the field it came from while
// that field may change. A text as short as a screen line with its colour
// codes stays on the stack: the output path copies every text it shows.
class TextCopy {
public:
    explicit TextCopy(std::string_view text = {}) { Append(text); }
    TextCopy(const TextCopy&) = delete;
    TextCopy& operator=(const TextCopy&) = delete;

    void Append(std::string_view more) {
        if (more.empty()) return;  // its data may be no pointer at all
        if (heap_.empty() && size_ + more.size() <= InlineSize) {
            std::memcpy(inline_ + size_, more.data(), more.size());
            size_ += more.size();
            return;
        }
        if (heap_.empty()) heap_.assign(inline_, size_);
        heap_ += more;
    }
    void Append(char c) { Append(std::string_view(&c, 1)); }
    std::string_view View() const { return heap_.empty() ? std::string_view(inline_, size_) : std::string_view(heap_); }

private:
    static constexpr size_t InlineSize = 256;
    char inline_[InlineSize];
    size_t size_ = 0;
    std::string heap_;
};
