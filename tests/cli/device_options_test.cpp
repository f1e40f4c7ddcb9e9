// The run command's --mouse and --serial options.
#include "cli/device_options.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tests/scratch.hpp"

using namespace qbcall;

namespace {

// Puts the arguments through a fresh parser, as the command line would, and gives the options it
// filled in.
cli::DeviceOptions parse(std::vector<std::string> args) {
    CLI::App app;
    cli::DeviceOptions options;
    cli::add_device_options(app, options);
    // The program's name goes in first because the parser skips argv[0]. It must also come before
    // the pointers are taken, as an insertion can move the strings and leave the pointers
    // dangling.
    args.insert(args.begin(), "qbcall");
    std::vector<const char*> argv;
    for (const auto& a : args) argv.push_back(a.c_str());
    app.parse(static_cast<int>(argv.size()), argv.data());
    return options;
}

TEST(DeviceOptions, SerialFitsRemovesAndRaisesCarriers) {
    // The port names come in mixed case on purpose: case does not matter.
    const auto options = parse({"--serial", "COM1=carrier", "--serial", "com2=absent", "--serial",
                                "Com4=present", "--serial", "COM3=carrier"});
    // Setting up takes two steps in a fixed order: configure_devices changes the configuration the
    // machine is built from, and attach_devices then works on the finished machine. Both give a
    // message on failure and nothing on success.
    machine::MachineConfig config;
    ASSERT_EQ(cli::configure_devices(options, config), std::nullopt);
    // An address of 0 means the port is not fitted, so port(2) is null below. COM4 is fitted but
    // has no carrier.
    const std::array<std::uint16_t, 4> fitted = {0x3F8, 0, 0x3E8, 0x2E8};
    EXPECT_EQ(config.serial_ports, fitted);
    machine::Machine m(config);
    ASSERT_EQ(cli::attach_devices(options, m, true), std::nullopt);
    EXPECT_TRUE(m.serial().port(1)->carrier());
    EXPECT_TRUE(m.serial().port(3)->carrier());
    EXPECT_FALSE(m.serial().port(4)->carrier());
    EXPECT_EQ(m.serial().port(2), nullptr);
}

TEST(DeviceOptions, BadSerialSettingsAreNamed) {
    // Covers a port past the fourth, a missing or empty setting, another device, an unknown word,
    // and COM12, which begins like a valid COM1.
    for (const char* bad : {"COM5=carrier", "COM1", "COM1=", "LPT1=carrier", "COM1=on", "COM12=carrier"}) {
        machine::MachineConfig config;
        const auto message = cli::configure_devices(parse({"--serial", bad}), config);
        ASSERT_TRUE(message.has_value()) << bad;
        EXPECT_NE(message->find(std::string("not \"") + bad + "\""), std::string::npos) << *message;
    }
}

TEST(DeviceOptions, MouseScriptFeedsABatchRunOnly) {
    machine::Machine batch;
    ASSERT_EQ(cli::attach_devices(parse({"--mouse", "move 8,16; press right"}), batch, true), std::nullopt);
    ASSERT_NE(batch.mouse().source(), nullptr);
    // The cast is unchecked and relies on --mouse having attached a scripted source; the two steps
    // of the script are both still waiting.
    EXPECT_EQ(static_cast<const machine::ScriptedMouse*>(batch.mouse().source())->remaining(), 2u);
    // With a limit on idle polls, a batch program that waits for a mouse with no input left comes
    // to an end.
    EXPECT_NE(batch.mouse().idle_poll_limit(), 0u);

    machine::Machine interactive;
    ASSERT_EQ(cli::attach_devices(parse({}), interactive, false), std::nullopt);
    EXPECT_EQ(interactive.mouse().idle_poll_limit(), 0u);  // a person may take their time

    machine::Machine m;
    const auto message = cli::attach_devices(parse({"--mouse", "move 1,1; jump"}), m, true);
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(*message,
              "--mouse: mouse script step 2 \"jump\": unknown action; the actions are move, press, "
              "release, click and wait");
}

std::pair<int, std::string> qbcall_run(const std::string& program, const std::string& args) {
    const auto dir = qbcall::test::scratch_root() / "qbcall_device_options";
    std::filesystem::create_directories(dir);
    const auto path = dir / "MOUSE.BAS";
    std::ofstream(path, std::ios::binary) << program;
    const std::string command =
        std::string(QBCALL_CLI_PATH) + " run " + path.string() + " --text " + args + " 2>&1 </dev/null";
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return {-1, out};
    std::array<char, 4096> buf{};
    std::size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) out.append(buf.data(), n);
    // pclose gives a wait status, not the exit code itself, so the code is taken out only after a
    // normal exit.
    const int raw = pclose(pipe);
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, out};
}

TEST(DeviceOptions, RunWaitsForAScriptedClick) {
    const std::string program =
        "CALL MMCHECK(b%): CALL CARRIER(1, c%)\n"
        "DO: CALL MMCLICK(l%, r%): LOOP UNTIL l% > 0\n"
        "CALL MMGETLOC(x%, y%): PRINT b%; c%; x%; y%\n";
    const auto [status, out] =
        qbcall_run(program, "--mouse \"move 320,96; click left\" --serial COM1=carrier");
    EXPECT_EQ(status, 0) << out;
    // BASIC prints a number with a blank or minus sign before it and a blank after it, hence the
    // double blanks; c% is -1 because COM1 has a carrier.
    EXPECT_EQ(out.substr(0, out.find('\n')), " 2 -1  320  96");
    // Without the click the wait ends with the mouse's message, not a hang.
    const auto [waited, message] = qbcall_run(program, "--mouse \"move 320,96\"");
    // A program that stops with an error exits with 1, and a bad option, as in the last call, with
    // 2. The 2:10 in the message is the line and column of MMCLICK, the call that was polling.
    EXPECT_EQ(waited, 1);
    EXPECT_NE(message.find(
                  "MOUSE.BAS:2:10: The program waits for the mouse, but the scripted mouse input is used up"),
              std::string::npos)
        << message;
    const auto [bad, why] = qbcall_run(program, "--serial COM9=carrier");
    EXPECT_EQ(bad, 2);
    EXPECT_NE(why.find("--serial wants COMn=carrier"), std::string::npos) << why;
}

}  // namespace
