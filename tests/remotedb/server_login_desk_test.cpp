// A connect that the Oracle driver refuses without a password asks for the
// login in the shown program: the dialog comes with the user and the server
// of the connect string, the password typed goes to the driver, and the
// connection opens (the scripted driver stands for the Oracle one and takes
// only its password).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "tests/support/busrun.h"
#include "tests/support/progrun.h"
#include "tests/support/testsupport.h"
#include "tests/support/xdesk.h"

TEST(ServerLoginDesk, RefusedOracleConnectAsksForTheLogin) {
    ORV_REQUIRE_DESK_TOOLS();
    ORV_REQUIRE_BUS_TOOLS();
    XDesk desk;
    std::string why;
    ASSERT_TRUE(desk.Start(&why)) << why;
    RunOptions files;
    PrepareRunFolders(&files);
    const std::string script = files.workDir + "/oracle.script";
    const std::string log = files.workDir + "/oracle.log";
    ASSERT_TRUE(WriteTextFile(script, "kind Oracle\npassword tiger\nlog " + log + "\n"));
    RunOptions o = files;
    o.display = desk.Display();
    o.env.push_back({"ORV_SRVSCRIPT_NAME", "ORAINET"});
    o.env.push_back({"ORV_SRVSCRIPT_FILE", script});
    AutomationSession session(o);
    ASSERT_TRUE(session.Start(&why)) << why;
    ASSERT_TRUE(session.CreateInstance().ok);
    ASSERT_TRUE(session.Set(session.App(), "IOrvane", "Visible", DbusValue::Bool(true)).ok);
    ASSERT_NE(desk.WaitForTitle("Orvane", session.Program().Pid()).id, 0u) << session.Program().Err();
    ASSERT_TRUE(session.Do("Dim c As Integer").ok);
    BusAnswer connected;
    std::thread connecting(
        [&] { connected = session.Do("c = Server_Connect(\"ORAINET\", \"SRVR=orcl;UID=scott\")"); });
    WindowInfo login = desk.WaitForTitle("Oracle Login");
    if (!login.id) {
        connecting.join();
        FAIL() << "no login dialog\n" << session.Program().Err() << ReadTextFile(log);
    }
    desk.Activate(login.id);
    WaitUntil([&] { return desk.FocusWindow() == login.id; }, 3000);
    // The focus is on the password, the user being known.
    desk.Type("tiger");
    desk.Key("Return");
    connecting.join();
    EXPECT_TRUE(connected.ok) << connected.Describe() << session.Program().Err();
    EXPECT_EQ(session.Eval("c").Text(), "1");
    EXPECT_NE(ReadTextFile(log).find("connect"), std::string::npos) << ReadTextFile(log);
    // What the program keeps of the connection holds no password.
    EXPECT_EQ(session.Eval("Server_ConnectInfo(c, 3)").Text().find("tiger"), std::string::npos);
    session.Finish();
}
