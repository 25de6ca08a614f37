// Members whose data does not match their header: a wrong CRC-16 or size, a stream cut short,
// an unsupported method. The decoder must report each, and must never hand an unsupported
// method's data to the plug-in as something else.
#include <gtest/gtest.h>

#include <memory>

#include "ArchiveBuilder.h"
#include "host/CoderSession.h"
#include "host/StreamDriver.h"
#include "tools/archive/ArchiveReader.h"
#include "tools/archive/MemberDecoder.h"

namespace {

using testarchive::EncodeArchive;
using testarchive::MemberSpec;

// Builds one-member archives in memory, reads the member back through ArchiveReader and checks
// what DecodeMember reports and writes for it. Compress produces real packed data through one
// plug-in session, and Decode lends that same session to the decoder while counting the requests
// for it. The session is opened before the first test and deleted after the last, so a test must
// neither delete nor replace it. Most tests start from a member that would decode and falsify its
// CRC, size, data or method.
class MemberDataFaults : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string error;
        // release() takes the session out of its smart pointer, so the static raw pointer owns it
        // until TearDownTestSuite deletes it.
        session = host::CoderSession::Open(LZH_PLUGIN_PATH, error).release();
        ASSERT_NE(session, nullptr) << error;
    }
    static void TearDownTestSuite() {
        delete session;
        session = nullptr;
    }

    // Compresses text with the plug-in: a stream that the lh6 and lh7 parameters read.
    static std::string Compress(const std::string& text) {
        size_t offset = 0;
        std::string packed;
        host::StreamOutcome outcome = host::CompressStream(
            *session,
            [&](uint8_t* buffer, size_t capacity) -> int64_t {
                // offset carries the position from one call to the next. Ten bytes read through a
                // buffer of four come out as 4, 4, 2 and then 0, once the text is used up.
                size_t take = std::min(capacity, text.size() - offset);
                std::copy(text.begin() + static_cast<long>(offset),
                          text.begin() + static_cast<long>(offset + take), buffer);
                offset += take;
                return static_cast<int64_t>(take);
            },
            [&](const uint8_t* data, size_t size) {
                packed.append(reinterpret_cast<const char*>(data), size);
                return true;
            });
        // EXPECT rather than ASSERT, because an ASSERT macro returns without a value and cannot be
        // used in a function that returns a string.
        EXPECT_TRUE(outcome.ok) << outcome.error;
        return packed;
    }

    struct Decoded {
        archive::DecodeResult result;
        std::string output;
        // How often DecodeMember asked for the session; 0 proves that the member was handled
        // without the plug-in.
        int sessionRequests = 0;
    };

    static Decoded Decode(const MemberSpec& layout) {
        archive::MemoryInput input(EncodeArchive({layout}));
        archive::ArchiveReader reader(input, "m.lzh");
        archive::MemberHeader member;
        std::string error;
        Decoded decoded;
        EXPECT_EQ(reader.Next(member, error), archive::ArchiveReader::Step::Member) << error;
        decoded.result = archive::DecodeMember(
            input, member,
            [&](std::string&) {
                ++decoded.sessionRequests;
                return session;
            },
            [&](const uint8_t* data, size_t size) {
                // Output is kept whatever the final verdict, so tests can also check how much was
                // written before a fault.
                decoded.output.append(reinterpret_cast<const char*>(data), size);
                return true;
            });
        return decoded;
    }

    static std::string Text() {
        std::string text;
        // The numbers start again after 97 lines, so the text repeats every 1,930 bytes and comes
        // to 59,690 bytes. It is the same on every call, which lets callers build it again instead
        // of keeping it.
        for (int i = 0; i < 3000; ++i) text += "line " + std::to_string(i % 97) + " of the text\n";
        return text;
    }

    static host::CoderSession* session;
};

host::CoderSession* MemberDataFaults::session = nullptr;

TEST_F(MemberDataFaults, CompressedMemberDecodesForBothReadingMethods) {
    const std::string text = Text();
    const std::string packed = Compress(text);
    for (const char* method : {"-lh6-", "-lh7-"}) {
        MemberSpec layout;
        layout.method = method;
        layout.path = "text";
        layout.data = packed;
        // Size and CRC describe the decoded text, not the packed bytes in data, so both are set by
        // hand.
        layout.originalSize = text.size();
        layout.crc = archive::Crc16::Of(reinterpret_cast<const uint8_t*>(text.data()), text.size());
        Decoded decoded = Decode(layout);
        EXPECT_TRUE(decoded.result.ok) << method << ": " << decoded.result.problem;
        EXPECT_EQ(decoded.output, text) << method;
    }
}

TEST_F(MemberDataFaults, WrongCrcSizeOrDataIsReported) {
    const std::string text = Text();
    const std::string packed = Compress(text);
    const uint16_t crc =
        archive::Crc16::Of(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    struct Case {
        const char* label;
        std::string data;
        uint64_t originalSize;
        uint16_t crc;
        const char* expected;  // the fault named, or "" for a CRC or decoding fault
    };
    // Flipping one bit guarantees a different CRC. One byte short, decoding ends at 59,689 bytes
    // and the CRC of that prefix is compared with the full text's. With 5,000 too many, the stream
    // is asked for 64,690 bytes it does not hold.
    const Case cases[] = {
        {"wrong CRC", packed, text.size(), static_cast<uint16_t>(crc ^ 0x0100), "CRC-16 mismatch"},
        {"original size one short", packed, text.size() - 1, crc, "CRC-16 mismatch"},
        {"original size too large", packed, text.size() + 5000, crc, "cannot decode -lh6-"},
        // Decoding may run on over the missing half (as zero bits) or stop: either way a fault.
        {"stream cut in half", packed.substr(0, packed.size() / 2), text.size(), crc, ""},
    };
    for (const Case& c : cases) {
        MemberSpec layout;
        layout.method = "-lh6-";
        layout.path = "text";
        layout.data = c.data;
        layout.originalSize = c.originalSize;
        layout.crc = c.crc;
        Decoded decoded = Decode(layout);
        EXPECT_FALSE(decoded.result.ok) << c.label;
        const std::string& problem = decoded.result.problem;
        if (*c.expected != '\0') {
            EXPECT_NE(problem.find(c.expected), std::string::npos) << c.label << ": " << problem;
        } else {
            EXPECT_TRUE(problem.find("CRC-16 mismatch") != std::string::npos ||
                        problem.find("cannot decode") != std::string::npos)
                << c.label << ": " << problem;
        }
        // Even a failed decode may not write past the size in the header; the "one short" case
        // makes this limit tight.
        EXPECT_LE(decoded.output.size(), c.originalSize) << c.label;
    }
}

TEST_F(MemberDataFaults, StoredMemberChecks) {
    MemberSpec good;
    good.path = "stored";
    good.data = "stored data";
    Decoded decoded = Decode(good);
    EXPECT_TRUE(decoded.result.ok) << decoded.result.problem;
    EXPECT_EQ(decoded.output, "stored data");
    EXPECT_EQ(decoded.sessionRequests, 0) << "stored data needs no plug-in";

    // Each bad member is a copy of the good one with a single field changed, so the failure can
    // only come from that field.
    MemberSpec badCrc = good;
    badCrc.crc = 0x1234;
    decoded = Decode(badCrc);
    EXPECT_FALSE(decoded.result.ok);
    EXPECT_NE(decoded.result.problem.find("CRC-16 mismatch"), std::string::npos);

    MemberSpec sizesDiffer = good;
    // Eleven bytes are stored but the header claims 100; the member must be refused before any
    // byte is written.
    sizesDiffer.originalSize = 100;
    decoded = Decode(sizesDiffer);
    EXPECT_FALSE(decoded.result.ok);
    EXPECT_TRUE(decoded.output.empty());
}

TEST_F(MemberDataFaults, UnsupportedMethodsAreNamedAndNeverDecoded) {
    const std::string packed = Compress(Text());
    for (const char* method : {"-lh2-", "-lh3-", "-lh8-", "-lhx-", "-lh9-", "-pm3-", "-pmz-"}) {
        MemberSpec layout;
        layout.method = method;
        layout.path = "other";
        layout.data = packed;  // a stream the plug-in could read: it must not be tried
        layout.originalSize = Text().size();
        Decoded decoded = Decode(layout);
        EXPECT_FALSE(decoded.result.ok) << method;
        // Equality, not a search, fixes the whole message, for example "unsupported method -lh2-".
        EXPECT_EQ(decoded.result.problem, std::string("unsupported method ") + method);
        EXPECT_TRUE(decoded.output.empty()) << method;
        EXPECT_EQ(decoded.sessionRequests, 0) << method;
    }
}

TEST_F(MemberDataFaults, MissingPluginIsReportedForCompressedMembersOnly) {
    MemberSpec layout;
    layout.method = "-lh5-";
    layout.path = "needs plug-in";
    // Not meant as a real stream: no session is supplied, so these bytes are never decoded.
    layout.data = "xx";
    // Decode is not used here because its callback hands over the suite's working session.
    archive::MemoryInput input(EncodeArchive({layout}));
    archive::ArchiveReader reader(input, "m.lzh");
    archive::MemberHeader member;
    std::string error;
    ASSERT_EQ(reader.Next(member, error), archive::ArchiveReader::Step::Member);
    const archive::DecodeResult result = archive::DecodeMember(
        input, member,
        [](std::string& why) -> host::CoderSession* {
            // The callback reports failure by returning null and putting the reason in why; that
            // reason must reach the member's problem text.
            why = "cannot use the plug-in: /nowhere/LZH.so: not found";
            return nullptr;
        },
        [](const uint8_t*, size_t) { return true; });
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.problem.find("/nowhere/LZH.so"), std::string::npos) << result.problem;
}

}  // namespace
