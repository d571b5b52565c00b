// The channel between the workbench and a runner, both ends in one process: a
// message of any length up to the largest arrives whole, in order, in pieces
// where it must; and what a runner (or a gauge in it) writes into the shared
// memory that no sender writes is refused, never read past.
#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "host/runner/channel.h"
#include "host/runner/wire.h"

namespace {

using host::Channel;

const Channel::GoOn kAlways = [] { return true; };

std::string patterned(std::size_t size) {
    std::string text(size, '\0');
    for (std::size_t i = 0; i < size; ++i) text[i] = char(i * 7 + i / 4096);
    return text;
}

TEST(Channel, MessagesArriveWholeAndInOrderWhateverTheirLength) {
    Channel workbench = Channel::open();
    Channel runner = Channel::join(dup(workbench.fd()));
    const std::vector<std::size_t> sizes{0, 1, Channel::kArea - 1, Channel::kArea, Channel::kArea + 1,
                                         Channel::kArea * 3 + 12345, host::kMaxMessage};
    // The runner echoes each message back, so both directions carry every length.
    std::thread echo([&] {
        for (std::size_t i = 0; i < sizes.size(); ++i) runner.send(*runner.receive(kAlways), kAlways);
    });
    for (const std::size_t size : sizes) {
        const std::string message = patterned(size);
        ASSERT_TRUE(workbench.send(message, kAlways));
        const std::optional<std::string> back = workbench.receive(kAlways);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->size(), size);
        EXPECT_TRUE(*back == message) << "a message of " << size << " bytes came back changed";
    }
    echo.join();
    EXPECT_THROW(workbench.send(std::string(host::kMaxMessage + 1, 'x'), kAlways), host::WireError);
}

TEST(Channel, AWaitGivenUpEndsWithNothing) {
    Channel workbench = Channel::open();
    int asked = 0;
    EXPECT_FALSE(workbench.receive([&] { return ++asked < 3; }));
    EXPECT_EQ(asked, 3);
}

// The lanes as a hostile runner sees them: to the runner at 0, to the workbench at 24; in each, the pieces
// written, taken, two sleeping flags, the message's length and the piece's.
struct RawLane {
    std::uint32_t written, taken, readerSleeps, writerSleeps, messageLength, pieceLength;
};

struct Forged {
    const char* what;
    RawLane lane;
    const char* said;
};

TEST(Channel, WhatNoSenderWritesIsRefused) {
    const Forged cases[] = {
        {"a piece out of turn", {2, 0, 0, 0, 4, 4}, "out of turn"},
        {"a message longer than any", {1, 0, 0, 0, host::kMaxMessage + 1, 4}, "bytes long"},
        {"a piece longer than its message", {1, 0, 0, 0, 4, 8}, "a piece of 8 bytes"},
        {"a piece longer than the area", {1, 0, 0, 0, host::kMaxMessage, Channel::kArea + 1}, "a piece of"},
        {"an empty piece of a message", {1, 0, 0, 0, 4, 0}, "a piece of 0 bytes"},
    };
    for (const Forged& forged : cases) {
        SCOPED_TRACE(forged.what);
        Channel workbench = Channel::open();
        void* memory = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, workbench.fd(), 0);
        ASSERT_NE(memory, MAP_FAILED);
        static_cast<RawLane*>(memory)[1] = forged.lane;
        try {
            (void)workbench.receive(kAlways);
            ADD_FAILURE() << "read without complaint";
        } catch (const host::WireError& error) {
            EXPECT_NE(std::string(error.what()).find(forged.said), std::string::npos) << error.what();
        }
        munmap(memory, 4096);
    }
}

}  // namespace
