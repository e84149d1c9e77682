// DDE between programs over a private session bus: one orvanepro serves a
// compiled program, others talk to it with the DDE functions and statements
// of statement files and compiled programs, and the test talks to it as any
// other program on the bus would.
#include "kestrel/dde.h"

#include <signal.h>

#include <string>

#include "core/registry.h"
#include "platform/dde/ddebus.h"
#include "platform/registry/registry.h"
#include "tests/conversations/ddecase.h"
#include "tests/support/testsupport.h"
#include "tests/support/xdesk.h"

namespace {

// Finds a part anywhere in a program's output or error text. The checks use it where the text also
// holds other lines, or where only the telling words of a message matter; outputs known in full
// are compared as a whole.
bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

}  // namespace

// Three parties take part: the server program from StartServer, client programs that run a few
// statements each and hand back exit code, output and errors, and peer_, which speaks to the bus
// directly. The server keeps its items when a client ends, so peer_ can read afterwards what the
// client changed.
TEST_F(DdeCase, AProgramReadsWritesAndCommandsAnotherProgramsItems) {
    std::string why;
    ASSERT_TRUE(StartServer(&why)) << why;
    // The script spells service, topic and item names in different cases, and each spelling must
    // reach the same thing. Its last line asks on a conversation that DDETerminateAll has closed.
    // That error ends the client, so exit code 1 is the expected result, and all output up to
    // "ended" must still be there.
    RunResult r = Client(
        "Dim ch As Integer\n"
        "Dim other As Integer\n"
        "ch = DDEInitiate(\"Orvane\", \"server\")\n"
        "Print \"greeting \" + DDERequest$(ch, \"greeting\")\n"
        "DDEPoke ch, \"Greeting\", \"poked\"\n"
        "Print \"poked \" + DDERequest$(ch, \"GREETING\")\n"
        "DDEExecute ch, \"waved\"\n"
        "Print \"after \" + DDERequest$(ch, \"count\") + \" \" + DDERequest$(ch, \"greeting\")\n"
        "Print \"topics \" + DDERequest$(DDEInitiate(\"orvane\", \"SYSTEM\"), \"Topics\")\n"
        "DDETerminate ch\n"
        // Two conversations under one name end together.
        "ch = DDEInitiate(\"ORVANE\", \"server.ksx\")\n"
        "other = DDEInitiate(\"Orvane\", \"" +
            serverPath_ +
            "\")\n"
            "DDEExecute other, \"again\"\n"
            "DDETerminateAll\n"
            "Print \"ended\"\n"
            "Print DDERequest$(ch, \"count\")\n",
        "client");
    EXPECT_EQ(r.exitCode, 1) << r.Describe();
    // The server's handler stores the command's text as the greeting and counts the commands. A
    // poke does not count, so after one poke and one execute the count is 1 and the greeting is
    // "waved".
    EXPECT_TRUE(Has(r.out, "greeting hello\npoked poked\nafter 1 waved\n")) << r.Describe();
    EXPECT_TRUE(Has(r.out, "topics System\t" + serverPath_ + "\n")) << r.Describe();
    EXPECT_TRUE(Has(r.out, "ended\n")) << r.Describe();
    EXPECT_TRUE(Has(r.err, "There is no open DDE conversation")) << r.Describe();

    // What the client did stays with the server's program.
    std::string path;
    std::int32_t conversation = 0;
    ASSERT_TRUE(peer_.Connect("server", &path, &conversation));
    // "waved" on the first conversation and "again" on the second make two commands, although the
    // first was opened by file name and the second by full path. Both names lead to the same
    // program.
    EXPECT_EQ(peer_.Topic(path, "Request", conversation, {"count"}).Text(), "2");
    EXPECT_EQ(peer_.Topic(path, "Request", conversation, {"greeting"}).Text(), "again");

    // A command the program's handler takes ends it; the server ends with its last program.
    r = Client("DDEExecute DDEInitiate(\"Orvane\", \"server\"), \"quit\"\n", "quit");
    EXPECT_TRUE(r.Succeeded()) << r.Describe();
    // The time-out only bounds the wait. The server has to end by itself after "quit", with exit
    // code 0.
    RunResult served = server_.Finish(20000);
    EXPECT_FALSE(served.timedOut) << served.Describe();
    EXPECT_EQ(served.exitCode, 0) << served.Describe();
}

TEST_F(DdeCase, UnknownTopicsItemsAndRefusedValuesAreReported) {
    std::string why;
    ASSERT_TRUE(StartServer(&why)) << why;
    // One failing line and a part of the message it must give. An error that is not trapped ends
    // the program, so each case runs in a client of its own.
    struct Case {
        const char* statements;
        const char* says;
    };
    // The cases go from names that cannot be opened, through items and commands that are refused,
    // to calls with bad arguments. Conversation 7 is never opened by these one-line clients, so
    // its number must be reported as unknown. The text "seven" fails earlier, as an argument of
    // the wrong kind.
    const Case cases[] = {
        {"Print DDEInitiate(\"Orvane\", \"NoSuchTopic\")", "No DDE conversation with Orvane (NoSuchTopic)"},
        {"Print DDEInitiate(\"Spreadsheet\", \"Sheet1\")", "org.orvane.Dde.Spreadsheet"},
        {"Print DDERequest$(DDEInitiate(\"Orvane\", \"server\"), \"nosuch\")", "There is no item nosuch"},
        {"DDEPoke DDEInitiate(\"Orvane\", \"server\"), \"nosuch\", \"x\"", "There is no item nosuch"},
        {"Print DDERequest$(DDEInitiate(\"Orvane\", \"System\"), \"NoSuchName\")", "no item NoSuchName"},
        {"DDEPoke DDEInitiate(\"Orvane\", \"System\"), \"Topics\", \"x\"", "cannot be poked"},
        {"DDEExecute DDEInitiate(\"Orvane\", \"System\"), \"Open Table \"\"nowhere.tab\"\"\"",
         "did not take the command"},
        {"Print DDERequest$(7, \"Topics\")", "There is no open DDE conversation 7"},
        {"DDETerminate 7", "There is no open DDE conversation 7"},
        {"Print DDERequest$(\"seven\", \"Topics\")", "Bad or missing argument 1 of DDERequest$"},
        {"Print DDERequest$(7, 8)", "Bad or missing argument  of DDERequest$"},
        {"Print DDEInitiate(\"Orvane\", 8)", "Bad or missing argument 2 of DDEInitiate"},
    };
    int n = 0;
    for (const Case& c : cases) {
        RunResult r = Client(std::string(c.statements) + "\n", "case" + std::to_string(++n));
        EXPECT_EQ(r.exitCode, 1) << c.statements << "\n" << r.Describe();
        EXPECT_TRUE(Has(r.err, c.says)) << c.statements << "\n" << r.Describe();
    }
    // The refusals changed nothing.
    std::string path;
    std::int32_t conversation = 0;
    ASSERT_TRUE(peer_.Connect("server", &path, &conversation));
    // Still 0, because no case got a command through to the server program's handler. The one
    // command among them went to topic System.
    EXPECT_EQ(peer_.Topic(path, "Request", conversation, {"count"}).Text(), "0");
    BusAnswer refused;
    EXPECT_FALSE(peer_.Connect("nosuch.ksx", &path, &conversation, &refused));
    EXPECT_EQ(refused.errorName, "org.orvane.Dde.Error.Refused") << refused.Describe();
}

TEST_F(DdeCase, TwoEmptyTextsTalkToTheProgramsOwnServiceOnTopicSystem) {
    // No server here: the client's own service answers.
    RunResult r = Client(
        "Dim ch As Integer\n"
        "Dim word As String\n"
        "word = \"seen\"\n"
        "ch = DDEInitiate(\"\", \"\")\n"
        "Print \"topics \" + DDERequest$(ch, \"Topics\")\n"
        "Print \"items \" + DDERequest$(ch, \"SysItems\")\n"
        "Print DDERequest$(ch, \"Formats\") + \" \" + DDERequest$(ch, \"version\")\n"
        "Print DDERequest$(ch, \"6 * 7\") + \" \" + DDERequest$(ch, \"word\")\n"
        "DDEExecute ch, \"Print \"\"run by the service\"\"\"\n"
        "DDETerminate ch\n"
        "Print \"done\"\n",
        "self");
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    EXPECT_EQ(r.out,
              "topics System\n"
              "items Topics\tSysItems\tFormats\tVersion\n"
              "TEXT 780\n"
              "42 seen\n"
              "run by the service\n"
              "done\n")
        << r.Describe();
}

TEST(DdeSessionBus, OnlyTheUsersOwnLocalBusIsUsed) {
    // A bus address over the network is never used: no conversation opens,
    // and the program runs on without a service.
    RunOptions o;
    o.busAddress = "tcp:host=127.0.0.1,port=9";
    // The first Print proves that the program started, so exit code 1 can only come from the
    // DDEInitiate after it.
    RunResult r = RunStatements(std::string(kWorkspaceHeader) +
                                    "Print \"started\"\n"
                                    "Print DDEInitiate(\"Orvane\", \"System\")\n",
                                o);
    EXPECT_EQ(r.exitCode, 1) << r.Describe();
    EXPECT_EQ(r.out, "started\n") << r.Describe();
    EXPECT_TRUE(Has(r.err, "No DDE conversation with Orvane (System) could be opened")) << r.Describe();
    EXPECT_TRUE(Has(r.err, "TCP")) << r.Describe();
}

TEST_F(DdeCase, AnotherProgramsServerAnswersAtMost32767Characters) {
    DdeFakeServer sheet;
    std::string why;
    // The answer is 40003 characters long and ends in "end". Cut to 32767 it keeps its beginning,
    // so the last three characters the client sees are "xxx".
    ASSERT_TRUE(sheet.Start(bus_, "org.orvane.Dde.Sheets", std::string(40000, 'x') + "end", false, &why))
        << why;
    RunResult r = Client(
        "Dim answer As String\n"
        "answer = DDERequest$(DDEInitiate(\"SHEETS\", \"Book1\"), \"R1C1\")\n"
        "Print Len(answer)\n"
        "Print Right$(answer, 3)\n",
        "long");
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    EXPECT_EQ(r.out, "32767\nxxx\n") << r.Describe();

    // A server that never answers: the request gives up after the time-out.
    DdeFakeServer mute;
    // This server accepts the conversation but leaves requests unanswered. "opened" in the output
    // shows that the wait happened in DDERequest$ and not in DDEInitiate. The client's own limit
    // is 300 ms, and the message must name it.
    ASSERT_TRUE(mute.Start(bus_, "org.orvane.Dde.Mute", "", true, &why)) << why;
    r = Client(
        "Dim ch As Integer\n"
        "ch = DDEInitiate(\"Mute\", \"Book1\")\n"
        "Print \"opened\"\n"
        "Print DDERequest$(ch, \"R1C1\")\n",
        "mute", 300);
    EXPECT_EQ(r.exitCode, 1) << r.Describe();
    EXPECT_EQ(r.out, "opened\n") << r.Describe();
    EXPECT_TRUE(Has(r.err, "no answer within 300 ms")) << r.Describe();
}

TEST_F(DdeCase, AdviseLoopsSendTheNewValues) {
    std::string why;
    ASSERT_TRUE(StartServer(&why)) << why;
    std::string path, system;
    std::int32_t conversation = 0, sys = 0;
    ASSERT_TRUE(peer_.Connect("server.ksx", &path, &conversation));
    ASSERT_TRUE(peer_.Connect("system", &system, &sys));
    EXPECT_EQ(system, "/org/orvane/Dde/System");
    ASSERT_TRUE(peer_.Topic(path, "Advise", conversation, {"greeting"}).ok);
    ASSERT_TRUE(peer_.Topic(system, "Advise", sys, {"Topics"}).ok);
    EXPECT_EQ(peer_.Topic(path, "Advise", conversation, {"nosuch"}).errorName,
              "org.orvane.Dde.Error.Refused");
    // Version can be requested from topic System, as the test of the program's own service shows,
    // but it cannot be advised on, unlike Topics.
    EXPECT_EQ(peer_.Topic(system, "Advise", sys, {"Version"}).errorName, "org.orvane.Dde.Error.Refused");

    // A poke from another program, and the program's own assignment in its handler.
    RunResult r = Client(
        "Dim ch As Integer\n"
        "ch = DDEInitiate(\"Orvane\", \"server\")\n"
        "DDEPoke ch, \"greeting\", \"first\"\n"
        "DDEExecute ch, \"second\"\n",
        "client");
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    EXPECT_TRUE(peer_.WaitHeard("greeting", "first"));
    EXPECT_TRUE(peer_.WaitHeard("greeting", "second"));

    // A program that loads is a new topic.
    RunOptions o = OnBus("second");
    ASSERT_TRUE(DdeAssemble(DdeServerListing(), o.workDir + "/second.ksx", &why)) << why;
    // The running server loads the second program itself, on the System topic's command. This
    // changes its list of topics, and that is the item peer_ asked to be told about.
    BusAnswer run = peer_.Topic(system, "Execute", sys, {"Run Application \"" + o.workDir + "/second.ksx\""});
    ASSERT_TRUE(run.ok) << run.Describe();
    EXPECT_TRUE(peer_.WaitHeard("Topics", "second.ksx"));

    // The loop was begun as "greeting" and ends under "Greeting", so item names match without
    // regard to case here too. The second Unadvise is refused because no loop is left to end.
    EXPECT_TRUE(peer_.Topic(path, "Unadvise", conversation, {"Greeting"}).ok);
    EXPECT_EQ(peer_.Topic(path, "Unadvise", conversation, {"greeting"}).errorName,
              "org.orvane.Dde.Error.Refused");
    // Another client's conversation number is not ours.
    DdePeer stranger;
    ASSERT_TRUE(stranger.Open(bus_, &why)) << why;
    EXPECT_EQ(stranger.Topic(path, "Request", conversation, {"greeting"}).errorName,
              "org.orvane.Dde.Error.NoConversation");
}

TEST_F(DdeCase, ABusyServerTimesOutAndAKilledOneEndsItsConversations) {
    std::string why;
    ASSERT_TRUE(StartServer(&why)) << why;
    // A compiled client that keeps going after each failure and says what it was.
    const std::string err = DdeFn("Err"), initiate = DdeFn("DDEInitiate"), request = DdeFn("DDERequest$"),
                      chr = DdeFn("Chr$");
    // Operands come before their operator: "greeting " g:ch "greeting" fn/2 & asks for the item
    // with two arguments and joins the answer to the text. Character 34 puts quotation marks
    // around busy.ksx. After an error, trap prints its number and resume 1 goes on with the
    // statement after the failed one, which is why "after the execute" still appears.
    const std::string listing =
        "version 780\n"
        "global integer ch\n"
        "global integer sys\n"
        "proc Main\n"
        "  onerror trap\n"
        "  assign g:ch {\"Orvane\" \"server\" fn:" +
        initiate +
        "/2}\n"
        "  assign g:sys {\"Orvane\" \"System\" fn:" +
        initiate +
        "/2}\n"
        "  stmt Print {\"greeting \" g:ch \"greeting\" fn:" +
        request +
        "/2 &}\n"
        "  stmt DDEExecute {g:sys} #1027 {\"Run Application \" 34 fn:" +
        chr + "/1 & \"busy.ksx\" & 34 fn:" + chr +
        "/1 &}\n"
        "  stmt Print {\"after the execute\"}\n"
        "  stmt DDETerminate {g:ch}\n"
        "  stmt Print {\"after the terminate\"}\n"
        "  end_program\n"
        "trap:\n"
        "  stmt Print {\"failed \" fn:" +
        err +
        "/0 &}\n"
        "  resume 1\n"
        "end\n";
    RunOptions o = OnBus("patient");
    o.timeoutMs = 60000;
    // Ten minutes is longer than the whole run may take. The client's own time-out therefore
    // cannot end its command, and the failure seen later has to come from the killed server.
    ASSERT_TRUE(DdeSetTimeout(o, 600000));
    ASSERT_TRUE(DdeAssemble(listing, o.workDir + "/patient.ksx", &why)) << why;
    RunningProgram patient;
    ASSERT_TRUE(patient.Start({o.workDir + "/patient.ksx"}, o, &why)) << why;
    // The server runs the busy program inside the patient client's command.
    ASSERT_TRUE(WaitUntil([&] { return Has(server_.Out(), "busy"); }, 20000))
        << server_.Err() << patient.Err();
    EXPECT_TRUE(Has(patient.Out(), "greeting hello\n")) << patient.Out();

    // Another client gives up after its own time-out.
    RunResult hasty = Client("Print DDEInitiate(\"Orvane\", \"System\")\n", "hasty", 400);
    EXPECT_EQ(hasty.exitCode, 1) << hasty.Describe();
    EXPECT_TRUE(Has(hasty.err, "no answer within 400 ms")) << hasty.Describe();

    // The server is killed while the patient client waits: its command fails
    // at once, and its conversation with the server is over.
    server_.Process().Kill();
    RunResult p = patient.Finish(30000);
    EXPECT_FALSE(p.timedOut) << p.Describe();
    // Two different failures in order: 699 for the command that was cut off, then 696 for
    // DDETerminate, because the conversation had already ended with the server.
    EXPECT_TRUE(Has(p.out, "failed 699\nafter the execute\nfailed 696\nafter the terminate\n"))
        << p.Describe();
}

TEST_F(DdeCase, NoExecRefusesCommandsAndStillServesItems) {
    std::string why;
    ASSERT_TRUE(StartServer(&why, {"-noexec"})) << why;
    // Request and poke come before the command, so their output shows that they still work. The
    // refused DDEExecute then ends the client with exit code 1.
    RunResult r = Client(
        "Dim ch As Integer\n"
        "ch = DDEInitiate(\"Orvane\", \"server\")\n"
        "Print \"greeting \" + DDERequest$(ch, \"greeting\")\n"
        "DDEPoke ch, \"greeting\", \"poked\"\n"
        "Print \"poked \" + DDERequest$(ch, \"greeting\")\n"
        "DDEExecute ch, \"waved\"\n",
        "client");
    EXPECT_EQ(r.exitCode, 1) << r.Describe();
    EXPECT_TRUE(Has(r.out, "greeting hello\npoked poked\n")) << r.Describe();
    EXPECT_TRUE(Has(r.err, "-noexec")) << r.Describe();
    std::string system;
    std::int32_t sys = 0;
    ASSERT_TRUE(peer_.Connect("System", &system, &sys));
    // The refusal covers topic System as well as the program's topic. The server's output is
    // checked too, so that a statement which ran and was then reported as refused would be
    // noticed.
    BusAnswer a = peer_.Topic(system, "Execute", sys, {"Print \"not run\""});
    EXPECT_EQ(a.errorName, "org.orvane.Dde.Error.Refused") << a.Describe();
    EXPECT_FALSE(Has(server_.Out(), "not run"));
    // A command whose statement fails answers with its message, as automation's Do does.
}

TEST_F(DdeCase, AFailedCommandAnswersWithItsMessage) {
    std::string why;
    ASSERT_TRUE(StartServer(&why)) << why;
    std::string system;
    std::int32_t sys = 0;
    ASSERT_TRUE(peer_.Connect("System", &system, &sys));
    BusAnswer a = peer_.Topic(system, "Execute", sys, {"Open Table \"nowhere.tab\""});
    EXPECT_FALSE(a.ok);
    // The error name goes on with a code after this prefix. rfind with start position 0 can match
    // only at the beginning, so this tests the prefix and leaves the code open.
    EXPECT_EQ(a.errorName.rfind("org.orvane.Dde.Error.Code", 0), 0u) << a.Describe();
    EXPECT_TRUE(Has(a.errorText, "nowhere")) << a.Describe();
    BusAnswer i = peer_.Call(kDdeRoot, "org.freedesktop.DBus.Introspectable", "Introspect", {});
    ASSERT_TRUE(i.ok) << i.Describe();
    EXPECT_TRUE(Has(i.Text(), "<interface name=\"org.orvane.Dde.Topic\">")) << i.Text();
}

TEST_F(DdeCase, TheFrameServesBetweenItsEventsAndItsMenuCallbacksReachAServer) {
    ORV_REQUIRE_DESK_TOOLS();
    XDesk desk;
    std::string why;
    ASSERT_TRUE(desk.Start(&why)) << why;
    // The program opens its frame and runs the program named on its command line.
    RunOptions o = OnBus("frame");
    o.display = desk.Display();
    o.timeoutMs = 120000;
    const std::string program = o.workDir + "/server.ksx";
    ASSERT_TRUE(DdeAssemble(DdeServerListing(), program, &why)) << why;
    RunningProgram frame;
    ASSERT_TRUE(frame.Start({program}, o, &why)) << why;
    std::string path;
    std::int32_t conversation = 0;
    // Tries to connect again and again until the program has registered its topic. The check of
    // Running ends the wait early if the program has stopped, and the assertion below then tells
    // that case from success.
    ASSERT_TRUE(
        WaitUntil([&] { return !frame.Running() || peer_.Connect("server", &path, &conversation); }, 30000))
        << frame.Err();
    ASSERT_TRUE(frame.Running()) << frame.Err();
    EXPECT_EQ(peer_.Topic(path, "Request", conversation, {"greeting"}).Text(), "hello");

    // A menu command calling the frame's own service: the program's handler
    // gets the callback's text.
    std::string system;
    std::int32_t sys = 0;
    ASSERT_TRUE(peer_.Connect("System", &system, &sys));
    BusAnswer run = peer_.Topic(system, "Execute", sys, {"Run Menu Command DDE \"Orvane\", \"server\""});
    ASSERT_TRUE(run.ok) << run.Describe();
    // The answer to Run Menu Command does not promise that the callback has arrived, so the item
    // is polled. The greeting starts as "hello" and begins with "OV:" once the handler has stored
    // the callback's text.
    EXPECT_TRUE(WaitUntil(
        [&] { return peer_.Topic(path, "Request", conversation, {"greeting"}).Text().rfind("OV:", 0) == 0; },
        20000))
        << peer_.Topic(path, "Request", conversation, {"greeting"}).Describe() << frame.Err();
    // The handler counts its calls, so 1 means that the menu command reached the program exactly
    // once.
    EXPECT_EQ(peer_.Topic(path, "Request", conversation, {"count"}).Text(), "1");
    frame.Finish(2000);
}

// ---- the time-out setting -------------------------------------------------------------

TEST(DdeSettings, AllOnesIsTheLongestWaitAndNothingIsTheDefault) {
    struct Case {
        const char* value;  // the dword, or null for none
        std::uint32_t ms;
    };
    // The dword is hexadecimal: 000001f4 is 500 ms. ffffffff would be 4294967295 but is brought
    // down by one, so it gives the same wait as fffffffe.
    const Case cases[] = {
        {nullptr, 10000}, {"000001f4", 500}, {"ffffffff", 4294967294u}, {"fffffffe", 4294967294u}};
    const std::string path = RegStorePath();
    for (const Case& c : cases) {
        std::string text = c.value ? std::string(
                                         "[HKEY_LOCAL_MACHINE\\Software\\Orvane\\Orvane\\Common]\n"
                                         "\"DDeTimeout\"=dword:") +
                                         c.value + "\n"
                                   : std::string();
        ASSERT_TRUE(WriteTextFile(path, text));
        // The store has to be reset after the text is written, so that the next read of the
        // setting takes the new content. The end of the test does the same with an empty text and
        // leaves no time-out set for later tests.
        RegStoreReset();
        EXPECT_EQ(DdeTimeoutMs(), c.ms) << (c.value ? c.value : "none");
    }
    WriteTextFile(path, "");
    RegStoreReset();
}

// ---- names on the bus -----------------------------------------------------------------

TEST(DdeNames, ServicesAreFoundWithoutRegardToCaseAndTopicsKeepTheirBytes) {
    struct Case {
        const char* service;
        const char* busName;
    };
    // The first letter becomes a capital and the others small. Other bytes are written as an
    // underscore and two hex digits: a space is _20, and the underscore itself is _5f, so an
    // escaped name cannot be mistaken for a plain one. A digit is escaped only in front, because a
    // part of a bus name may not begin with one.
    const Case services[] = {
        {"Orvane", "org.orvane.Dde.Orvane"},
        {"ORVANE", "org.orvane.Dde.Orvane"},
        {"excel", "org.orvane.Dde.Excel"},
        {"My App", "org.orvane.Dde.My_20app"},
        {"1st", "org.orvane.Dde._31st"},
        {"a_b", "org.orvane.Dde.A_5fb"},
        {"", ""},
    };
    for (const Case& c : services) EXPECT_EQ(DdeBusNameOf(c.service), c.busName) << c.service;
    // D-Bus limits a name to 255 characters. 300 letters exceed that, and the empty result means
    // that there is no name to look for.
    EXPECT_EQ(DdeBusNameOf(std::string(300, 'a').c_str()), "") << "longer than a bus name may be";
    EXPECT_EQ(DdeBusTopicPath("System"), "/org/orvane/Dde/System");
    // Topics keep their case, unlike services. The slash becomes _2f, the space _20 and the dot
    // _2e, which turns a whole file path into a single element of the object path.
    EXPECT_EQ(DdeBusTopicPath("/tmp/a b.ksx"), "/org/orvane/Dde/_2ftmp_2fa_20b_2eksx");
    // An object path may not contain an empty element, so the empty topic gets a lone underscore.
    // No escaped byte looks like that, since those have two digits after it.
    EXPECT_EQ(DdeBusTopicPath(""), "/org/orvane/Dde/_");
}
