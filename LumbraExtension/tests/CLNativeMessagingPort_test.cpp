// Frames between the browser and lumbra-extension: the reader's refusals, the writer's limit,
// and hostile input against the real program.
#include "CLNativeMessagingPort.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

#include "ExtensionFixture.h"

namespace {

using harness::ExtensionProcess;
using Json = nlohmann::json;
using Message = CLNativeMessagingPort::Message;

// A pipe pair around one port: the test writes what the browser would send.
struct PortPipes {
    // Index 0 is the read end and 1 the write end. The port gets toPort[0] and fromPort[1]; the
    // test keeps the other two. Tests declare the pipes before the port, so the descriptors
    // outlive it.
    int toPort[2];
    int fromPort[2];
    PortPipes() {
        EXPECT_EQ(pipe(toPort), 0);
        EXPECT_EQ(pipe(fromPort), 0);
    }
    ~PortPipes() {
        for (int fd : {toPort[0], toPort[1], fromPort[0], fromPort[1]}) {
            // endInput leaves -1 behind. Closing the old number again could hit a descriptor
            // opened since.
            if (fd >= 0) {
                close(fd);
            }
        }
    }
    void send(const std::string& bytes) {
        // A pipe holds only a limited amount, so a write larger than that blocks until the port
        // reads. Small frames can be sent ahead on the same thread; a large one needs a thread of
        // its own.
        ASSERT_EQ(write(toPort[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    void endInput() {
        // This is the only write end, so closing it is what lets the port see the end of the input
        // after the bytes already sent.
        close(toPort[1]);
        toPort[1] = -1;
    }
};

TEST(CLNativeMessagingPortTest, RefusesFramesThatAreNoMessageAndStaysInStep) {
    const std::string refused[] = {"not json",
                                   "[1,2]",
                                   "\"text\"",
                                   "{}",
                                   "{\"name\":5}",
                                   "{\"name\":null}",
                                   "{\"name\":\"CsvWrite\",\"userInfo\":[1]}",
                                   "{\"name\":\"CsvWrite\",\"userInfo\":\"u\"}",
                                   "{\"name\":\"x\"",
                                   ""};
    PortPipes pipes;
    // One port serves all the payloads: if a refusal consumed a byte too many or too few, the good
    // frame behind it would no longer parse.
    CLNativeMessagingPort port(pipes.toPort[0], pipes.fromPort[1]);
    for (const std::string& payload : refused) {
        SCOPED_TRACE(payload);
        pipes.send(ExtensionProcess::frame(payload));
        pipes.send(ExtensionProcess::frame(
            R"({"name":"CsvWrite","userInfo":{"uid":"a"},"url":"http://p/"})"));
        const auto bad = port.read();
        EXPECT_EQ(bad.status, CLNativeMessagingPort::Status::Refused);
        EXPECT_FALSE(bad.reason.empty());
        const auto good = port.read();
        ASSERT_EQ(good.status, CLNativeMessagingPort::Status::Received);
        EXPECT_EQ(good.message.name, "CsvWrite");
        EXPECT_EQ(good.message.userInfo, (Json{{"uid", "a"}}));
        EXPECT_EQ(good.message.url, "http://p/");
    }
}

TEST(CLNativeMessagingPortTest, MissingUserInfoIsAnEmptyDictionary) {
    PortPipes pipes;
    CLNativeMessagingPort port(pipes.toPort[0], pipes.fromPort[1]);
    pipes.send(ExtensionProcess::frame(R"({"name":"CsvConvPollingProcess"})"));
    const auto incoming = port.read();
    ASSERT_EQ(incoming.status, CLNativeMessagingPort::Status::Received);
    // An empty object, not null, although the frame has no userInfo at all.
    EXPECT_EQ(incoming.message.userInfo, Json::object());
}

// Arrays nested n deep inside userInfo: the frame itself nests n + 2 deep.
std::string nestedFrame(const std::string& name, int arrays) {
    return R"({"name":")" + name + R"(","userInfo":{"uid":"a","deep":)" + std::string(arrays, '[') +
           std::string(arrays, ']') + "}}";
}

TEST(CLNativeMessagingPortTest, OversizedFrameIsSkippedWholeKeepingItsNameForTheReply) {
    PortPipes pipes;
    CLNativeMessagingPort port(pipes.toPort[0], pipes.fromPort[1]);
    std::string big = R"({"name":"CsvWrite","userInfo":{"uid":"a","writeData":")";
    // Fills the text so that the frame is exactly one byte over the limit: the 3 taken off are the
    // closing quote and two braces added next.
    big += std::string(CLNativeMessagingPort::kMaxIncomingBytes + 1 - big.size() - 3, 'x');
    big += "\"}}";
    ASSERT_EQ(big.size(), CLNativeMessagingPort::kMaxIncomingBytes + 1);
    // The frame is far larger than a pipe holds, so sending it from this thread would block for
    // good before the first read.
    std::thread writer([&] {
        pipes.send(ExtensionProcess::frame(big));
        pipes.send(ExtensionProcess::frame(R"({"name":"after"})"));
    });
    const auto refused = port.read();
    EXPECT_EQ(refused.status, CLNativeMessagingPort::Status::Refused);
    EXPECT_NE(refused.reason.find("exceeds the limit of 67108864"), std::string::npos);
    EXPECT_EQ(refused.message.name, "CsvWrite");
    // Had part of the refused body been left in the pipe, its x's would be taken for the length of
    // this frame.
    const auto next = port.read();
    // Joined before the ASSERT below, which may return from the test: destroying a thread that is
    // still joinable ends the whole program.
    writer.join();
    ASSERT_EQ(next.status, CLNativeMessagingPort::Status::Received);
    EXPECT_EQ(next.message.name, "after");
}

TEST(CLNativeMessagingPortTest, FramesNestedPastTheLimitAreRefusedBeforeAnyValueIsBuilt) {
    struct Case {
        int arrays;
        bool received;
    };
    // 62 arrays: 64 levels with the frame's object and userInfo. 65,000: a 130 KB frame that
    // once overflowed the stack.
    for (const Case& test : {Case{62, true}, Case{63, false}, Case{65000, false}}) {
        SCOPED_TRACE(test.arrays);
        Message message;
        std::string reason;
        EXPECT_EQ(CLNativeMessagingPort::parseFrame(nestedFrame("CsvWrite", test.arrays), message,
                                                    reason),
                  test.received)
            << reason;
        // Holds for the refused cases too, since nestedFrame puts the name ahead of the deep
        // value.
        EXPECT_EQ(message.name, "CsvWrite");
        if (!test.received) {
            EXPECT_EQ(reason, "nested deeper than 64");
        }
    }
}

TEST(CLNativeMessagingPortTest, RefusedFrameKeepsWhatTheErrorReplyNeeds) {
    struct Case {
        std::string payload;
        std::string name;
        Json userInfo;
    };
    // What is kept depends on what was read before the refusal. With 70 brackets inside two
    // objects the depth passes 64: a name placed after them stays empty, one placed before them is
    // kept. Of userInfo only callingId survives, so the uid of the second case is dropped. A name
    // or callingId one object deeper, or as plain array elements, does not count.
    const Case cases[] = {
        {R"({"name":"CsvWrite","userInfo":[1]})", "CsvWrite", Json::object()},
        {R"({"name":"CsvWrite","userInfo":{"uid":"a"},)", "CsvWrite", Json::object()},
        {R"({"userInfo":{"callingId":"GetFolderPath2","x":)" + std::string(70, '[') +
             R"(0]]}, "name":"GetFolderPathRetry"})",
         "", Json{{"callingId", "GetFolderPath2"}}},
        {R"({"name":"GetFolderPathRetry","userInfo":{"callingId":"GetFolderPath","x":)" +
             std::string(70, '['),
         "GetFolderPathRetry", Json{{"callingId", "GetFolderPath"}}},
        {R"({"name":5,"userInfo":{"inner":{"name":"CsvWrite","callingId":"x"}}})", "",
         Json::object()},
        {R"(["name","CsvWrite"])", "", Json::object()},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.payload.substr(0, 120));
        Message message;
        std::string reason;
        EXPECT_FALSE(CLNativeMessagingPort::parseFrame(test.payload, message, reason));
        EXPECT_EQ(message.name, test.name);
        EXPECT_EQ(message.userInfo, test.userInfo);
    }
}

TEST(CLNativeMessagingPortTest, InputEndingInsideAFrameEndsTheStream) {
    // The first tail stops after two of the four length bytes, the second after the length and
    // four bytes of payload. The explicit count 2 keeps the zero byte, which would otherwise end
    // the literal.
    for (const std::string& tail :
         {std::string("\x10\x00", 2), ExtensionProcess::frame("{\"name\":\"x\"}").substr(0, 8)}) {
        PortPipes pipes;
        CLNativeMessagingPort port(pipes.toPort[0], pipes.fromPort[1]);
        pipes.send(tail);
        // Without this the port would keep waiting for the rest of the frame.
        pipes.endInput();
        EXPECT_EQ(port.read().status, CLNativeMessagingPort::Status::Ended);
    }
}

TEST(CLNativeMessagingPortTest, WritesFramesWithinTheBrowsersLimit) {
    PortPipes pipes;
    CLNativeMessagingPort port(pipes.toPort[0], pipes.fromPort[1]);
    // The byte FF never occurs in valid UTF-8, and the JSON library's default dump throws on it.
    // The answer has to arrive with U+FFFD, the bytes EF BF BD, in its place.
    EXPECT_EQ(port.write("RecvCsvWrite", {{"result", "S_OK"}, {"bad", std::string("a\xff", 2)}}),
              CLNativeMessagingPort::WriteStatus::Written);
    uint32_t length = 0;
    // The length comes first, as four bytes in the machine's own byte order, and counts only the
    // payload.
    ASSERT_EQ(read(pipes.fromPort[0], &length, sizeof length), 4);
    std::string payload(length, '\0');
    ASSERT_EQ(read(pipes.fromPort[0], payload.data(), length), static_cast<ssize_t>(length));
    // Texts that are no UTF-8 are repaired rather than breaking the browser's parser.
    EXPECT_EQ(Json::parse(payload),
              (Json{{"name", "RecvCsvWrite"},
                    {"userInfo", {{"result", "S_OK"}, {"bad", "a\xEF\xBF\xBD"}}}}));

    // The text alone is as long as the limit, so the JSON around it takes the frame over.
    const std::string huge(CLNativeMessagingPort::kMaxOutgoingBytes, 'x');
    EXPECT_EQ(port.write("RecvCsvWrite", {{"detailErrorInfo", huge}}),
              CLNativeMessagingPort::WriteStatus::TooLarge);
}

class HostileFrameTest : public harness::ExtensionFixture {};

// Every refused frame whose name can be read gets the error reply of its request; the others
// get nothing, and nothing reaches the host.
TEST_F(HostileFrameTest, ProgramAnswersRefusedFramesAndKeepsServing) {
    auto extension = launchWithFakeHost();
    // A default-made Json is null, which marks the frames that must stay unanswered.
    const Json noReply;
    const Json failed = harness::kStoreErrorReply;
    std::string oversized = R"({"name":"HSCsvCheck2","userInfo":{"uid":"a","filePath":")";
    oversized += std::string(CLNativeMessagingPort::kMaxIncomingBytes, 'x') + "\"}}";
    // The reply is named after the request, except for the folder retry: it answers under its
    // callingId, here GetFolderPath2. The start gets an empty versionNo instead of the error
    // reply, and the end and polling messages get nothing.
    const std::pair<std::string, Json> frames[] = {
        {"{\"name\": [\"CsvWrite\"]}", noReply},
        {std::string("\x00\x01garbage", 9), noReply},
        {oversized, reply("RecvHSCsvCheck2", failed)},
        {nestedFrame("CsvWrite", 65000), reply("RecvCsvWrite", failed)},
        {nestedFrame("CsvCheckToXbrl2", 100), reply("RecvCsvCheckToXbrl2", failed)},
        {nestedFrame("CsvConvStartProcess", 100),
         reply("RecvCsvConvStartProcess", {{"versionNo", ""}})},
        {R"({"name":"GetFolderPathRetry","userInfo":{"callingId":"GetFolderPath2","uid":)" +
             std::string(100, '[') + std::string(100, ']') + "}}",
         reply("RecvGetFolderPath2", failed)},
        {R"({"name":"GetFolderPath","userInfo":"visit1"})", reply("RecvGetFolderPath", failed)},
        {nestedFrame("CsvConvEndProcess", 100), noReply},
        {nestedFrame("CsvConvPollingProcess", 100), noReply},
    };
    for (const auto& [frame, expected] : frames) {
        // Cut to 80 characters so that a failure does not print the oversized frame.
        SCOPED_TRACE(frame.substr(0, 80));
        ASSERT_TRUE(extension->sendRaw(ExtensionProcess::frame(frame)));
        // Silence is not checked here, as that would mean waiting out a timeout for each frame. A
        // stray answer would turn up in place of the next expected one.
        if (!expected.is_null()) {
            EXPECT_EQ(extension->read(20000), expected);
        }
    }
    // The next answer is the probe's: no frame above was answered twice or late.
    ASSERT_TRUE(extension->send("CsvWrite", {{"uid", "bad/id"}}));
    EXPECT_EQ(extension->read(5000), reply("RecvCsvWrite", failed));
    EXPECT_FALSE(harness::fs::exists(fake / "urls"));
    const std::string log = extension->log();
    EXPECT_NE(log.find("受信フレームを拒否(no text name)"), std::string::npos) << log;
    EXPECT_NE(log.find("受信フレームを拒否(not JSON)"), std::string::npos);
    EXPECT_NE(log.find("受信フレームを拒否(nested deeper than 64)"), std::string::npos);
    EXPECT_NE(log.find("exceeds the limit of 67108864"), std::string::npos);
    EXPECT_EQ(extension->finish(5000), 0);
}

TEST_F(HostileFrameTest, ProgramEndsCleanlyOnAFrameCutShort) {
    auto extension = launchWithFakeHost();
    // Announces 4 GB, then the browser goes away.
    ASSERT_TRUE(extension->sendRaw(std::string("\xff\xff\xff\xff{\"name\"", 11)));
    // The input ends long before the announced length, which counts as the end of the stream: the
    // program leaves its loop and returns 0.
    EXPECT_EQ(extension->finish(5000), 0);
    // A stream that ended gets no error reply, unlike a refused frame.
    EXPECT_FALSE(extension->read(100));
}

}  // namespace
