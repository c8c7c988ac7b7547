#include "driver/caller/caller_stream.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A text in ASCII goes on a UTF-8 line as it stands; a code page 437 byte
// anywhere in it is converted.
TEST(CallerStream, AUtf8LineConvertsEveryByteOutsideAscii) {
    ChooseTelnet(TelnetChoice::Off);
    ChooseCallerCharset(CharsetChoice::Utf8);
    StartCallerStream(false);
    std::string buffer;
    for (size_t length = 0; length <= 20; ++length) {
        const std::string ascii(length, 'a');
        EXPECT_EQ(CallerBytes(ascii, buffer).data(), ascii.data()) << length;
        for (size_t at = 0; at < length; ++at) {
            std::string text = ascii;
            text[at] = '\x82';  // e acute
            const std::string expected = std::string(at, 'a') + "\xc3\xa9" + std::string(length - at - 1, 'a');
            EXPECT_EQ(CallerBytes(text, buffer), expected) << "length " << length << ", at " << at;
        }
    }
}

}  // namespace
