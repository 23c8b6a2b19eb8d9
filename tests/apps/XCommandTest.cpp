// Runs the built voltrace command as a user would.

#include "XCommandRun.h"
#include "XScratchFolder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <string>

TEST(XCommandTest, DemoWritesAStackThatInfoDescribes)
{
    XScratchFolder folder;
    const std::filesystem::path demo = folder / "demo";
    // A small picture keeps the test quick; the scene is the demo's own.
    const XRun written = RunCommand(folder, "demo " + Quoted(demo) + " --width 48 --height 32");
    ASSERT_EQ(written.code, 0) << written.errors;
    EXPECT_EQ(written.out, (demo / "cells.ome.tif").string() + "\n" +
                               (demo / "spots.csv").string() + "\n" +
                               (demo / "demo.json").string() + "\n" + "Wrote the demo picture " +
                               (demo / "demo.png").string() + "\n");
    EXPECT_TRUE(std::filesystem::is_regular_file(demo / "demo.png"));
    EXPECT_NE(written.errors.find("Frame took "), std::string::npos) << written.errors;
    // Standard error is not a terminal here: progress, if any, comes as plain lines.
    EXPECT_EQ(written.errors.find('\r'), std::string::npos);

    const XRun info = RunCommand(folder, "info " + Quoted(demo / "cells.ome.tif"));
    EXPECT_EQ(info.code, 0) << info.errors;
    EXPECT_EQ(info.errors, "");
    for (const char* expected :
         {"Axes         CZYX  3 × 48 × 192 × 192\n", "Channels     3\n", "Voxel type   uint16\n",
          "0.2 × 0.2 × 0.5 µm", "  channel 1  ", "  channel 2  ", "  channel 3  "})
    {
        EXPECT_NE(info.out.find(expected), std::string::npos) << expected << " not in\n"
                                                              << info.out;
    }
}

TEST(XCommandTest, BadInputEndsWithTwoAndOtherFailuresWithOne)
{
    XScratchFolder folder;
    XWriteWholeFile(folder / "notes.txt", "not a stack\n");

    const XRun text = RunCommand(folder, "info " + Quoted(folder / "notes.txt"));
    EXPECT_EQ(text.code, 2);
    EXPECT_EQ(text.out, "");
    EXPECT_EQ(std::count(text.errors.begin(), text.errors.end(), '\n'), 1) << text.errors;
    EXPECT_NE(text.errors.find("notes.txt"), std::string::npos) << text.errors;

    EXPECT_EQ(RunCommand(folder, "info").code, 2);             // no stack given
    EXPECT_EQ(RunCommand(folder, "info a.tif b.tif").code, 2); // one too many
    EXPECT_EQ(RunCommand(folder, "paint").code, 2);            // no such subcommand
    EXPECT_EQ(RunCommand(folder, "--help").code, 0);
    EXPECT_EQ(RunCommand(folder, "--version").out, "voltrace 0.1.0\n");

    // A demo folder that cannot be made is not the input's fault.
    const XRun blocked = RunCommand(folder, "demo " + Quoted(folder / "notes.txt"));
    EXPECT_EQ(blocked.code, 1);
    EXPECT_NE(blocked.errors.find("notes.txt"), std::string::npos) << blocked.errors;
}

TEST(XCommandTest, FarmAddressesThatAreWrongOrUnreachableAreNamed)
{
    XScratchFolder folder;
    XWriteWholeFile(folder / "scene.json", "{}");
    const std::string socket = (folder / "no-server.sock").string();

    // A malformed address is bad input; a server that is not there is a failure, named.
    const XRun badURL = RunCommand(folder, "worker --redis http://farm");
    EXPECT_EQ(badURL.code, 2);
    EXPECT_NE(badURL.errors.find("bad Redis address \"http://farm\""), std::string::npos)
        << badURL.errors;
    const XRun passwordInURL = RunCommand(folder, "worker --redis redis://me:secret@farm");
    EXPECT_EQ(passwordInURL.code, 2);
    EXPECT_NE(passwordInURL.errors.find("VOLTRACE_REDIS_PASSWORD"), std::string::npos);

    const XRun noWorkerServer = RunCommand(folder, "worker --redis unix://" + socket);
    EXPECT_EQ(noWorkerServer.code, 1);
    EXPECT_NE(noWorkerServer.errors.find("cannot reach the Redis server at unix:" + socket),
              std::string::npos)
        << noWorkerServer.errors;
    EXPECT_EQ(RunCommand(folder, "worker").code, 2); // --redis is required

    // The scene is read first; the server is reached before anything renders.
    const std::filesystem::path scene =
        std::filesystem::path(VOLTRACE_SOURCE_DIR) / "examples/nucleus_confocal_widefield.json";
    if (std::filesystem::exists(VOLTRACE_SAMPLE_DATA_DIR))
    {
        const XRun noRenderServer =
            RunCommand(folder, "render " + Quoted(scene) + " -o " + Quoted(folder / "out.png") +
                                   " --redis unix://" + socket);
        EXPECT_EQ(noRenderServer.code, 1);
        EXPECT_NE(noRenderServer.errors.find("cannot reach the Redis server"), std::string::npos)
            << noRenderServer.errors;
        EXPECT_FALSE(std::filesystem::exists(folder / "out.png"));
    }
}
