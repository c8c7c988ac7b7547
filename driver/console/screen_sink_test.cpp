#include "driver/console/screen_sink.h"

#include <fcntl.h>
#include <signal.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "driver/console/screen_test_cells.h"

namespace {

// Every row begins with the letter; the first row is nothing but the letter.
void FillWith(TestCells& screen, char letter) {
    const auto byte = static_cast<uint8_t>(letter);
    for (int row = 0; row < ScreenRows; ++row) screen.Put(row, 0, byte);
    for (int column = 1; column < ScreenColumns; ++column) screen.Put(0, column, byte);
}

// A socket pair whose writing end takes little and never waits.
class Output {
public:
    Output() {
        socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends_);
        const int small = 4096;
        setsockopt(ends_[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
        fcntl(ends_[0], F_SETFL, O_NONBLOCK);
        fcntl(ends_[1], F_SETFL, O_NONBLOCK);
    }
    ~Output() {
        for (int fd : ends_)
            if (fd >= 0) close(fd);
    }
    int Fd() const { return ends_[0]; }
    std::string Drain() {
        std::string got;
        char buffer[65536];
        for (ssize_t n; (n = read(ends_[1], buffer, sizeof buffer)) > 0;) got.append(buffer, static_cast<size_t>(n));
        return got;
    }
    void CloseReader() {
        close(ends_[1]);
        ends_[1] = -1;
    }

private:
    int ends_[2] = {-1, -1};
};

TEST(ScreenSink, SkipsFramesWhileTheOutputIsFullAndCatchesUpAfter) {
    Output output;
    ScreenSink sink(output.Fd());
    TestCells screen;
    // Whole screens of letters, far more than the socket holds.
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        FillWith(screen, letter);
        ASSERT_TRUE(sink.Paint(screen.Image()));
    }
    EXPECT_TRUE(sink.Behind());
    EXPECT_LT(sink.Counts().frames, 26u) << "frames were queued instead of skipped";
    // Whatever was held goes first, then one frame with the last letters.
    std::string shown;
    for (int turn = 0; turn < 100 && (sink.Behind() || turn == 0); ++turn) {
        shown += output.Drain();
        ASSERT_TRUE(sink.Paint(screen.Image()));
    }
    shown += output.Drain();
    EXPECT_FALSE(sink.Behind());
    EXPECT_NE(shown.find(std::string(ScreenColumns, 'Z')), std::string::npos);
    EXPECT_EQ(sink.Counts().bytesSent, shown.size());
}

TEST(ScreenSink, AnOutputThatIsGoneFails) {
    Output output;
    ScreenSink sink(output.Fd());
    TestCells screen;
    output.CloseReader();
    signal(SIGPIPE, SIG_IGN);  // as the programs have it
    EXPECT_FALSE(sink.Paint(screen.Image()));
}

}  // namespace
