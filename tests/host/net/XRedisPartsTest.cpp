#include "XRedisTestServer.h"

#include "host/core/XException.h"
#include "host/net/XRedisKeys.h"
#include "host/net/XRedisSharedDataStore.h"
#include "host/net/XZstdCodec.h"
#include "tests/scenes/XStreamTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <numeric>

TEST(XRedisAddressTest, ParsesFarmURLsAndKeepsPasswordsOutOfThem)
{
    const XRedisAddress plain = XRedisAddress::Parse("redis://render-farm");
    EXPECT_EQ(plain.GetHost(), "render-farm");
    EXPECT_EQ(plain.GetPort(), 6379);
    EXPECT_FALSE(plain.IsUnixSocket());

    const XRedisAddress user = XRedisAddress::Parse("redis://worker@10.0.0.2:7000/");
    EXPECT_EQ(user.GetUser(), "worker");
    EXPECT_EQ(user.GetHost(), "10.0.0.2");
    EXPECT_EQ(user.GetPort(), 7000);
    EXPECT_EQ(user.Describe(), "redis://worker@10.0.0.2:7000");

    const XRedisAddress socket = XRedisAddress::Parse("unix://client@/run/redis/farm.sock");
    EXPECT_TRUE(socket.IsUnixSocket());
    EXPECT_EQ(socket.GetSocketPath(), "/run/redis/farm.sock");
    EXPECT_EQ(socket.GetUser(), "client");
    EXPECT_EQ(XRedisAddress::Parse("unix:/tmp/r.sock").GetSocketPath(), "/tmp/r.sock");

    for (const char* bad :
         {"redis://user:secret@host", "redis://host:0", "redis://host:70000", "redis://host:port",
          "redis://", "http://host", "unix://relative", "host:6379"})
    {
        EXPECT_EQ(XErrorCodeOf([&] { XRedisAddress::Parse(bad); }), XException::kInvalidArgument)
            << bad;
    }
    try
    {
        XRedisAddress::Parse("redis://user:secret@host");
    }
    catch (const XException& error)
    {
        EXPECT_NE(std::string(error.what()).find(XRedisAddress::kPasswordVariable),
                  std::string::npos);
    }

    // The password: the variable wins over the file variable; a missing file is named.
    const auto file = std::filesystem::temp_directory_path() / "voltrace-password-test";
    std::ofstream(file) << "from-file\r\nsecond line\n";
    XRedisAddress fromFile = plain;
    fromFile.LoadPasswordFile(file);
    EXPECT_EQ(fromFile.GetPassword(), "from-file");
    ::setenv(XRedisAddress::kPasswordFileVariable, file.c_str(), 1);
    ::setenv(XRedisAddress::kPasswordVariable, "from-variable", 1);
    XRedisAddress fromVariable = plain;
    fromVariable.LoadPasswordFromEnvironment();
    EXPECT_EQ(fromVariable.GetPassword(), "from-variable");
    ::unsetenv(XRedisAddress::kPasswordVariable);
    XRedisAddress fromFileVariable = plain;
    fromFileVariable.LoadPasswordFromEnvironment();
    EXPECT_EQ(fromFileVariable.GetPassword(), "from-file");
    ::unsetenv(XRedisAddress::kPasswordFileVariable);
    std::filesystem::remove(file);
    XRedisAddress missing = plain;
    EXPECT_EQ(XErrorCodeOf([&] { missing.LoadPasswordFile(file); }), XException::kIOError);
    XRedisAddress none = plain;
    none.LoadPasswordFromEnvironment();
    EXPECT_FALSE(none.HasPassword());
}

TEST(XZstdCodecTest, RoundTripsAndRefusesOversizedOrBrokenFrames)
{
    std::vector<std::uint8_t> bytes(100000);
    std::iota(bytes.begin(), bytes.end(), 0);
    const std::string frame = XZstdCodec::Compress(bytes);
    EXPECT_LT(frame.size(), bytes.size() / 10);
    EXPECT_EQ(XZstdCodec::Decompress(frame, bytes.size()), bytes);
    EXPECT_EQ(XErrorCodeOf([&] { XZstdCodec::Decompress(frame, bytes.size() - 1); }),
              XException::kMalformedStream);
    EXPECT_EQ(XErrorCodeOf([&] { XZstdCodec::Decompress("not zstd at all", 1000); }),
              XException::kMalformedStream);
    std::string truncated = frame.substr(0, frame.size() / 2);
    EXPECT_EQ(XErrorCodeOf([&] { XZstdCodec::Decompress(truncated, bytes.size()); }),
              XException::kMalformedStream);
}

TEST(XRedisSharedDataStoreTest, StoresChunksOnceAndChecksWhatItFetches)
{
    XRedisTestServer server;
    const auto connection = server.Connect();
    std::vector<std::uint8_t> bytes(1000);
    std::iota(bytes.begin(), bytes.end(), 7);
    const std::string hash = XRedisSharedDataStore::Hash(bytes);
    EXPECT_EQ(hash.size(), 32U);
    EXPECT_NE(hash, XRedisSharedDataStore::Hash(std::span(bytes).first(999)));

    XRedisSharedDataStore::Upload(*connection, hash, bytes, 300, std::chrono::seconds(60));
    EXPECT_EQ(connection->Command({"KEYS", "voltrace:data:*"})->elements, 5U); // head + 4 chunks
    EXPECT_EQ(connection->Command({"STRLEN", XRedisKeys::Chunk(hash, 3)})->integer, 100);
    EXPECT_EQ(XRedisSharedDataStore::Fetch(*connection, hash), bytes);

    // Present content is not uploaded again (a changed chunk stays changed, and the hash check
    // catches it); a chunk that is missing makes the upload start over.
    connection->Command({"SET", XRedisKeys::Chunk(hash, 1), std::string(300, 'x')});
    XRedisSharedDataStore::Upload(*connection, hash, bytes, 300, std::chrono::seconds(60));
    EXPECT_EQ(XErrorCodeOf([&] { XRedisSharedDataStore::Fetch(*connection, hash); }),
              XException::kMalformedStream);
    connection->Command({"DEL", XRedisKeys::Chunk(hash, 3)});
    XRedisSharedDataStore::Upload(*connection, hash, bytes, 300, std::chrono::seconds(60));
    EXPECT_EQ(XRedisSharedDataStore::Fetch(*connection, hash), bytes);

    // Heads are checked before anything is allocated.
    const auto withHead = [&](const std::string& inHead)
    {
        connection->Command({"SET", XRedisKeys::Data(hash), inHead});
        return XErrorCodeOf([&] { XRedisSharedDataStore::Fetch(*connection, hash); });
    };
    EXPECT_EQ(withHead("voltrace-data 1 99999999999999 300 333333333334"),
              XException::kMalformedStream);
    EXPECT_EQ(withHead("voltrace-data 1 1000 300 3"), XException::kMalformedStream);
    EXPECT_EQ(withHead("voltrace-data 1 1000 0 0"), XException::kMalformedStream);
    EXPECT_EQ(withHead("voltrace-data 2 1000 300 4"), XException::kVersionTooNew);
    EXPECT_EQ(withHead("something else"), XException::kMalformedStream);
    EXPECT_EQ(withHead("voltrace-data 1 900 300 3"),
              XException::kMalformedStream); // sizes agree, the hash does not
    EXPECT_EQ(
        XErrorCodeOf([&] { XRedisSharedDataStore::Fetch(*connection, std::string(32, '0')); }),
        XException::kIOError);

    // Expire lets the data go after the given time.
    withHead("voltrace-data 1 1000 300 4");
    XRedisSharedDataStore::Expire(*connection, hash, std::chrono::seconds(5));
    const auto ttl = connection->Command({"TTL", XRedisKeys::Chunk(hash, 0)})->integer;
    EXPECT_GT(ttl, 0);
    EXPECT_LE(ttl, 5);
}
