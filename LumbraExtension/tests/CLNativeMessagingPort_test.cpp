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

// A pipe pair around one port: the test writes what the browser would send.
struct PortPipes {
    int toPort[2];
    int fromPort[2];
    PortPipes() {
        EXPECT_EQ(pipe(toPort), 0);
        EXPECT_EQ(pipe(fromPort), 0);
    }
    ~PortPipes() {
        for (int fd : {toPort[0], toPort[1], fromPort[0], fromPort[1]}) {
            if (fd >= 0) {
                close(fd);
            }
        }
    }
    void send(const std::string& bytes) {
        ASSERT_EQ(write(toPort[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    void endInput() {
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
    EXPECT_EQ(incoming.message.userInfo, Json::object());
}

TEST(CLNativeMessagingPortTest, OversizedFrameIsSkippedWholeAndTheNextOneRead) {
    PortPipes pipes;
    CLNativeMessagingPort port(pipes.toPort[0], pipes.fromPort[1]);
    const std::string big(CLNativeMessagingPort::kMaxIncomingBytes + 1, 'x');
    std::thread writer([&] {
        pipes.send(ExtensionProcess::frame(big));
        pipes.send(ExtensionProcess::frame(R"({"name":"after"})"));
    });
    const auto refused = port.read();
    EXPECT_EQ(refused.status, CLNativeMessagingPort::Status::Refused);
    EXPECT_NE(refused.reason.find("exceeds"), std::string::npos);
    const auto next = port.read();
    writer.join();
    ASSERT_EQ(next.status, CLNativeMessagingPort::Status::Received);
    EXPECT_EQ(next.message.name, "after");
}

TEST(CLNativeMessagingPortTest, InputEndingInsideAFrameEndsTheStream) {
    for (const std::string& tail :
         {std::string("\x10\x00", 2), ExtensionProcess::frame("{\"name\":\"x\"}").substr(0, 8)}) {
        PortPipes pipes;
        CLNativeMessagingPort port(pipes.toPort[0], pipes.fromPort[1]);
        pipes.send(tail);
        pipes.endInput();
        EXPECT_EQ(port.read().status, CLNativeMessagingPort::Status::Ended);
    }
}

TEST(CLNativeMessagingPortTest, WritesFramesWithinTheBrowsersLimit) {
    PortPipes pipes;
    CLNativeMessagingPort port(pipes.toPort[0], pipes.fromPort[1]);
    EXPECT_EQ(port.write("RecvCsvWrite", {{"result", "S_OK"}, {"bad", std::string("a\xff", 2)}}),
              CLNativeMessagingPort::WriteStatus::Written);
    uint32_t length = 0;
    ASSERT_EQ(read(pipes.fromPort[0], &length, sizeof length), 4);
    std::string payload(length, '\0');
    ASSERT_EQ(read(pipes.fromPort[0], payload.data(), length), static_cast<ssize_t>(length));
    // Texts that are no UTF-8 are repaired rather than breaking the browser's parser.
    EXPECT_EQ(Json::parse(payload),
              (Json{{"name", "RecvCsvWrite"},
                    {"userInfo", {{"result", "S_OK"}, {"bad", "a\xEF\xBF\xBD"}}}}));

    const std::string huge(CLNativeMessagingPort::kMaxOutgoingBytes, 'x');
    EXPECT_EQ(port.write("RecvCsvWrite", {{"detailErrorInfo", huge}}),
              CLNativeMessagingPort::WriteStatus::TooLarge);
}

class HostileFrameTest : public harness::ExtensionFixture {};

TEST_F(HostileFrameTest, ProgramRefusesHostileFramesAndKeepsServing) {
    auto extension = launchWithFakeHost();
    ASSERT_TRUE(extension->sendRaw(ExtensionProcess::frame("{\"name\": [\"CsvWrite\"]}")));
    ASSERT_TRUE(extension->sendRaw(ExtensionProcess::frame(std::string("\x00\x01garbage", 9))));
    ASSERT_TRUE(extension->sendRaw(ExtensionProcess::frame(
        "{\"name\":\"CsvWrite\",\"userInfo\":{\"uid\":\"a\",\"writeData\":\"" +
        std::string(CLNativeMessagingPort::kMaxIncomingBytes, 'x') + "\"}}")));
    ASSERT_TRUE(extension->send("CsvWrite", {{"uid", "bad/id"}}));
    EXPECT_EQ(extension->read(5000),
              (Json{{"name", "RecvCsvWrite"}, {"userInfo", harness::kStoreErrorReply}}));
    EXPECT_FALSE(harness::fs::exists(fake / "urls"));
    const std::string log = extension->log();
    EXPECT_NE(log.find("受信フレームを拒否(no text name)"), std::string::npos) << log;
    EXPECT_NE(log.find("受信フレームを拒否(not JSON)"), std::string::npos);
    EXPECT_NE(log.find("exceeds the limit of 1048576"), std::string::npos);
    EXPECT_EQ(extension->finish(5000), 0);
}

TEST_F(HostileFrameTest, ProgramEndsCleanlyOnAFrameCutShort) {
    auto extension = launchWithFakeHost();
    // Announces 4 GB, then the browser goes away.
    ASSERT_TRUE(extension->sendRaw(std::string("\xff\xff\xff\xff{\"name\"", 11)));
    EXPECT_EQ(extension->finish(5000), 0);
    EXPECT_FALSE(extension->read(100));
}

}  // namespace
