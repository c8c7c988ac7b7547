#pragma once
#include <cstring>
#include <string>
#include <string_view>

// A private copy of a text, kept apart from the field it came from while
// that field may change. A text of up to InlineSize bytes stays on the
// stack: the output path copies every text it shows.
template <size_t InlineSize>
class BasicTextCopy {
public:
    explicit BasicTextCopy(std::string_view text = {}) { Append(text); }
    BasicTextCopy(const BasicTextCopy&) = delete;
    BasicTextCopy& operator=(const BasicTextCopy&) = delete;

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
    char inline_[InlineSize];
    size_t size_ = 0;
    std::string heap_;
};

// As short as a screen line with its colour codes.
using TextCopy = BasicTextCopy<256>;
// A page of rows with their colour codes, as PrintRows sends them.
using PageCopy = BasicTextCopy<8192>;
