#pragma once
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

// A text field of exactly N characters: an assigned value is cut to N or
// padded on the right with blanks; a field never assigned holds N zero bytes.
template <std::size_t N>
class FixedText {
public:
    FixedText() { bytes_.fill('\0'); }
    FixedText(std::string_view value) { Assign(value); }

    FixedText& operator=(std::string_view value) {
        Assign(value);
        return *this;
    }

    void Assign(std::string_view value) {
        for (std::size_t i = 0; i < N; ++i) bytes_[i] = i < value.size() ? value[i] : ' ';
    }

    std::string_view View() const { return {bytes_.data(), N}; }
    std::string Str() const { return std::string(View()); }
    operator std::string() const { return Str(); }
    static constexpr std::size_t Width() { return N; }

    bool operator==(const FixedText& other) const { return bytes_ == other.bytes_; }

private:
    std::array<char, N> bytes_;
};
