// The scenario interpreter: text, conditions, argument kinds, the built-in
// opcodes, queued records, wait chains, nested main-script code and the
// records it refuses.
#include <cstring>

#include "framework/app/StartupLog.h"
#include "tests/adv/TgsFrameFixture.h"

namespace pmk {
namespace {

using namespace testsupport;
using Interpreter = TgsFrameTest;

// A record opens with a bracket and a space, so a bracket before any other byte belongs to no
// record and is dropped. A two-byte character is taken as a pair, or its trail byte would be read
// as a bracket or as the closing zero.
TEST_F(Interpreter, TextGoesToThePageBufferAndABareBracketIsDropped) {
    struct Case {
        const char* name;
        std::string stream;
        std::string text;
    } cases[] = {
        {"plain", "ab", "ab"},
        {"bracket before other byte", "[x", "x"},
        {"two brackets", "[[x", "x"},
        {"bracket before the end", std::string("[\0z", 3), ""},
        {"two-byte character", "\x82[\x82\xA0", "\x82[\x82\xA0"},
        {"two-byte character whose trail is a zero", std::string("\x82\x00", 2), std::string("\x82\x00", 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frame->EndRun();
        EXPECT_EQ(Run(ScenarioAssembler().Text(c.stream).End()), 0);
        EXPECT_EQ(Text(), c.text);
    }
}

// Zero skips the record and any other value, negative ones included, runs it; a skipped record
// goes on at its skip label.
TEST_F(Interpreter, ConditionsDecideWhetherARecordRuns) {
    struct Case {
        const char* name;
        ScenarioCondition condition;
        bool runs;
    } cases[] = {
        {"none", Always(), true},
        {"constant 0", Constant(0), false},
        {"constant 5", Constant(5), true},
        {"variable element 1 (42)", VarCondition(0, 1), true},
        {"expression 0", ExprCondition(ReturnsValue(0)), false},
        {"expression -3", ExprCondition(ReturnsValue(-3)), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frame->EndRun();
        ops.calls.clear();
        ScenarioAssembler s;
        // The skip label stands after the x, so a false condition passes over both the record and
        // the x: "xy" when it runs, "y" when it does not.
        s.Record(93, {}, c.condition, "after").Text("x").Label("after").Text("y").End();
        EXPECT_EQ(Run(s), 0);
        EXPECT_EQ(ops.calls, c.runs ? std::vector<std::string>{"CopySceneToBack()"} : std::vector<std::string>{});
        EXPECT_EQ(Text(), c.runs ? "xy" : "y");
    }
}

// Opcodes 1 and 3 jump when the condition holds, 0 when it fails. So 0 has to act on a false
// condition, where record 93 above is skipped: Constant(0) takes it to "there" and leaves "b",
// while Always lets it fall through to "ab".
TEST_F(Interpreter, JumpOpcodesFollowOrInvertTheirCondition) {
    struct Case {
        int32_t opcode;
        ScenarioCondition condition;
        std::string text;
    } cases[] = {
        {0, Always(), "ab"},       // the inverted jump: an always-true condition never jumps
        {0, Constant(0), "b"},
        {1, Always(), "b"},
        {1, Constant(0), "ab"},
        {3, VarCondition(0, 0), "b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opcode);
        frame->EndRun();
        ScenarioAssembler s;
        s.Record(c.opcode, {Target("there")}, c.condition).Text("a").Label("there").Text("b").End();
        EXPECT_EQ(Run(s), 0);
        EXPECT_EQ(Text(), c.text);
    }
}

// Opcode 96 puts no default of its own in place of a missing word, so Cross prints what the
// interpreter resolved: 42 for element 1 of variable 0, 0 for an absent word and 77 for one that
// is absent but has a word stored.
TEST_F(Interpreter, ArgumentsReachTheHandlerByKind) {
    struct Case {
        const char* name;
        ScenarioValue arg;
        std::string call;
    } cases[] = {
        {"constant", Int(-9), "Cross(-9)"},
        {"variable", Var(0, 1), "Cross(42)"},
        {"expression", Expr(ReturnsValue(1234)), "Cross(1234)"},
        {"absent", Absent(), "Cross(0)"},
        {"absent with a stored word keeps the word", Stored(77), "Cross(77)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frame->EndRun();
        ops.calls.clear();
        EXPECT_EQ(Run(ScenarioAssembler().Record(96, {c.arg}).End()), 0);
        EXPECT_EQ(ops.calls, std::vector<std::string>{c.call});
    }
}

// An empty text reaches the operation as null, not as an empty string, and the operation is still
// called.
TEST_F(Interpreter, StringsAreHeldByAddressAndAnEmptyOneIsAbsentText) {
    EXPECT_EQ(Run(ScenarioAssembler().Record(35, {Str("BG01"), Int(1)}).Record(35, {Str(""), Int(0)}).End()), 0);
    EXPECT_EQ(ops.calls, (std::vector<std::string>{"SetBgImage(\"BG01\",1)", "SetBgImage(null,0)"}));
}

// The wait's answer goes through a mapping on its way out of the run: 0x7FFFFFFF becomes 0, -5
// becomes -4, and -1 and 3 come out as they are.
TEST_F(Interpreter, HandlerResultsBecomeTheRunResult) {
    struct Case {
        int answer;
        int result;
    } cases[] = {{0x7FFFFFFF, 0}, {-5, -4}, {-1, -1}, {3, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        frame->EndRun();
        ops.Answer("WaitForClick", {c.answer});
        EXPECT_EQ(Run(ScenarioAssembler().Record(16).Record(93).End()), c.result);
        ops.results.clear();
    }
}

// The fixture reads the name table but loads no scenario, so nothing is there to interpret.
TEST_F(Interpreter, NoScriptGivesMinusTwo) { EXPECT_EQ(frame->Interpret(), -2); }

// Opcode 5 writes its number in decimal with the sign, 6 its text byte for byte, both at the point
// the page has reached.
TEST_F(Interpreter, NumbersAndStringsAreInsertedIntoTheText) {
    EXPECT_EQ(Run(ScenarioAssembler().Text("a").Record(5, {Int(-12)}).Text("b").Record(6, {Str("\x82\xA0z")}).End()),
              0);
    EXPECT_EQ(Text(), "a-12b\x82\xA0z");
}

// A name the game keeps in a script variable reaches the page and the name plate by its address;
// a value that is no text in script memory inserts nothing and is noted for the log.
TEST_F(Interpreter, TextsGivenByTheirScriptAddressAreInsertedAndNamed) {
    NoteStartupLogFinished(nullptr);  // no game's log is open: the notes wait for the next one
    StringSink earlier;
    StartupLog(earlier).WriteNotes();  // what the tests before this one left noted
    // The copy lives in script memory, so its address can stand where a script holds a number.
    const uint32_t name = host->Arena().CopyString("\x8F\x74\x93\xFA");
    ASSERT_NE(name, 0u);
    const uint32_t storage = host->VariableStorage(host->LiveVariables(), 0);
    // Words are 4 bytes, so storage + 4 is element 1, which held 42; Var(0, 1) now gives the
    // address.
    host->Arena().Write32(storage + 4, static_cast<int32_t>(name));
    struct Case {
        const char* name;
        ScenarioValue arg;
        std::string text;
        // The address as eight hex digits: -256 read as unsigned is 0xFFFFFF00. Empty where
        // nothing may be noted, which includes null.
        std::string note;  // in the start-up log's notes
    } cases[] = {
        {"expression", Expr(ReturnsValue(static_cast<int32_t>(name))), "\x8F\x74\x93\xFA", ""},
        {"variable", Var(0, 1), "\x8F\x74\x93\xFA", ""},
        {"null", Int(0), "", ""},
        {"below script memory", Expr(ReturnsValue(0x20)), "", "0x00000020"},
        {"past script memory", Expr(ReturnsValue(-256)), "", "0xFFFFFF00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frame->EndRun();
        // The same value goes through 25, which names the speaker, and 6, which inserts it. The
        // angle brackets show that a refused value leaves nothing between them.
        EXPECT_EQ(Run(ScenarioAssembler().Record(25, {c.arg}).Text("<").Record(6, {c.arg}).Text(">").End()), 0);
        EXPECT_EQ(Text(), "<" + c.text + ">");
        EXPECT_EQ(frame->speaker, c.text);
        StringSink log;
        StartupLog(log).WriteNotes();
        if (c.note.empty()) {
            EXPECT_EQ(log.text, "");
        } else {
            EXPECT_NE(log.text.find(c.note), std::string::npos) << log.text;
        }
    }
}

TEST_F(Interpreter, CallJumpAndReturnMoveThroughScripts) {
    ScenarioAssembler b;
    b.Text("B").Record(9).End();
    Put("B", b);
    ScenarioAssembler s;
    // The calls to sub and to B come back behind the calling record, which gives s, 1, B, 2. The
    // jump to end then has to pass over sub, or its s would appear a second time before the e.
    s.Record(7, {Str("sub")}).Text("1")
        .Record(7, {Absent(), Str("B")}).Text("2")
        .Record(8, {Str("end")})
        .Label("sub").Text("s").Record(9)
        .Label("end").Text("e").End();
    ScenarioAssembler probe = s;
    // Labels named in a record are looked up in the script's table, so their offsets in the stream
    // have to be handed to Run.
    const uint32_t sub = probe.Offset("sub");
    const uint32_t end = probe.Offset("end");
    frame->messageNumber = 3;
    EXPECT_EQ(Run(s, {{"sub", sub}, {"end", end}}), 0);
    EXPECT_EQ(Text(), "s1B2e");
    EXPECT_EQ(frame->messageNumber, -1);
}

// A jump leaves A for good, so its x is not reached. A return that names A goes on behind the call
// rather than at A's start, which would put a second a on the page: "aBx".
TEST_F(Interpreter, JumpsAndReturnsMayNameAnotherScript) {
    struct Case {
        const char* name;
        ScenarioAssembler b;
        ScenarioAssembler a;
        std::string text;
    } cases[] = {
        {"jump into B", ScenarioAssembler().Text("B").End(),
         ScenarioAssembler().Text("a").Record(8, {Absent(), Str("B")}).Text("x").End(), "aB"},
        {"call B, which returns into A by name", ScenarioAssembler().Text("B").Record(9, {Absent(), Str("A")}).End(),
         ScenarioAssembler().Text("a").Record(7, {Absent(), Str("B")}).Text("x").End(), "aBx"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        frame->EndRun();
        Put("B", c.b);
        frame->messageNumber = 4;
        EXPECT_EQ(Run(c.a), 0);
        EXPECT_EQ(Text(), c.text);
        EXPECT_EQ(frame->messageNumber, -1);
    }
}

TEST_F(Interpreter, AMissingCallTargetEndsTheRunAsTheScenarioEnd) {
    EXPECT_EQ(Run(ScenarioAssembler().Record(7, {Str("nowhere")}).Text("x").End()), 0);
    EXPECT_EQ(Text(), "");
}

// B becomes resident once through record 10 and once through a direct call; record 11 without
// arguments leaves no resident.
TEST_F(Interpreter, ResidentScriptsLoadAndUnload) {
    Put("B", ScenarioAssembler().End());
    EXPECT_EQ(Run(ScenarioAssembler().Record(10, {Str("B")}).Record(93).End()), 0);
    EXPECT_EQ(frame->Residents().size(), 1u);
    frame->EndRun();
    Put("B", ScenarioAssembler().End());
    ASSERT_EQ(frame->LoadResident("B"), 0);
    EXPECT_EQ(Run(ScenarioAssembler().Record(11).End()), 0);
    EXPECT_TRUE(frame->Residents().empty());
}

// Records 27 and 28 do not act while the scenario is interpreted. They are written into the page
// buffer as a zero, a bracket and the encoded record, so they keep their place in the text until
// they are decoded and dispatched.
TEST_F(Interpreter, QueuedRecordsRoundTripThroughTheTextBuffer) {
    EXPECT_EQ(Run(ScenarioAssembler().Text("a").Record(27, {Str("\x82\xA9\x82\xC8")}).Record(28, {Int(30), Absent(), Stored(5)}).End()), 0);
    const auto& t = frame->TextBuffer();
    ASSERT_GE(t.size(), 3u);
    EXPECT_EQ(t[0], 'a');
    EXPECT_EQ(t[1], 0);
    EXPECT_EQ(t[2], '[');
    // Points behind the zero and the bracket, where the decoder expects to start.
    size_t pos = 3;
    TgsQueuedCommand q;
    ASSERT_EQ(frame->DecodeQueuedCommand(&pos, &q), 0);
    EXPECT_EQ(q.opcode, 27);
    ASSERT_EQ(q.args.size(), 1u);
    // Flags 3 go with a text here. Its bytes are read through script memory, so they are compared
    // before ReleaseQueued gives the record back.
    EXPECT_EQ(q.args[0].flags, 3u);
    EXPECT_STREQ(TgsArgs(q.args, host->Arena()).Text(0), "\x82\xA9\x82\xC8");
    frame->ReleaseQueued(&q);
    ASSERT_EQ(t[pos], 0);
    pos += 2;
    ASSERT_EQ(frame->DecodeQueuedCommand(&pos, &q), 0);
    EXPECT_EQ(q.opcode, 28);
    ASSERT_EQ(q.args.size(), 3u);
    EXPECT_EQ(q.args[0].value, 30);
    EXPECT_EQ(q.args[1].flags, 0u);
    // Absent and stored arguments both have flags 0; the stored word 5 survives in value.
    EXPECT_EQ(q.args[2].flags, 0u);
    EXPECT_EQ(q.args[2].value, 5);
    EXPECT_EQ(pos, t.size());
    frame->ReleaseQueued(&q);
    EXPECT_TRUE(ops.calls.empty());  // nothing acted yet: the window runs them

    // The message window runs it: now it acts.
    size_t again = 3;
    // Decoding leaves the buffer as it is, so the same record can be decoded again from 3.
    ASSERT_EQ(frame->DecodeQueuedCommand(&again, &q), 0);
    EXPECT_EQ(frame->DispatchCommand(q.opcode, q.args), 0);
    frame->ReleaseQueued(&q);
    EXPECT_EQ(ops.calls, std::vector<std::string>{"DrawRuby(\"\x82\xA9\x82\xC8\")"});
}

TEST_F(Interpreter, ALongQueuedStringIsDecodedWhole) {
    const std::string big(3000, 'q');
    EXPECT_EQ(Run(ScenarioAssembler().Record(27, {Str(big)}).End()), 0);
    size_t pos = 2;
    TgsQueuedCommand q;
    ASSERT_EQ(frame->DecodeQueuedCommand(&pos, &q), 0);
    EXPECT_EQ(TgsArgs(q.args, host->Arena()).Text(0), big);
    frame->ReleaseQueued(&q);
}

TEST_F(Interpreter, BrokenQueuedRecordsAreRefused) {
    EXPECT_EQ(Run(ScenarioAssembler().Record(27, {Str("ruby")}).End()), 0);
    std::vector<uint8_t> good = frame->TextBuffer();
    struct Case {
        const char* name;
        // Byte offsets in the page: the record's length is at 2, its argument count at 10, and
        // behind that come the flags byte at 14 and the text's length at 15.
        size_t at;
        uint32_t value;
    } cases[] = {
        {"length past the buffer", 2, 5000},
        {"string length past the record", 15, 200},
        {"argument count past the record", 10, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frame->ClearText();
        frame->EndRun();
        EXPECT_EQ(Run(ScenarioAssembler().Record(27, {Str("ruby")}).End()), 0);
        std::vector<uint8_t>& t = const_cast<std::vector<uint8_t>&>(frame->TextBuffer());
        std::memcpy(t.data() + c.at, &c.value, 4);
        size_t pos = 2;
        TgsQueuedCommand q;
        // A refused record leaves pos at 2 and holds no room, so the caller has nothing to release
        // and still knows where it stood.
        EXPECT_EQ(frame->DecodeQueuedCommand(&pos, &q), 1);
        EXPECT_EQ(pos, 2u);
        EXPECT_EQ(q.room, 0u);
    }
    EXPECT_EQ(frame->DecodeQueuedCommand(nullptr, nullptr), 1);
}

TEST_F(Interpreter, OneClickCutsARunOfWaitsShort) {
    // The first wait is clicked away, so 200 and 250 do not reach WaitClickable. Record 93 is no
    // wait and ends the chain, so 300 is waited for again and gets the 0.
    ops.Answer("WaitClickable", {1, 0});
    EXPECT_EQ(Run(ScenarioAssembler()
                      .Record(20, {Int(100)})
                      .Record(20, {Int(200)})
                      .Record(20, {Int(250)})
                      .Record(93)
                      .Record(20, {Int(300)})
                      .End()),
              0);
    EXPECT_EQ(ops.calls, (std::vector<std::string>{"WaitClickable(100,1)", "CopySceneToBack()", "WaitClickable(300,1)"}));
    EXPECT_EQ(frame->waitChain, 0);
}

TEST_F(Interpreter, BadRecordsEndTheRunWithMinusFourAndSayWhere) {
    // A record head with nothing after it: its skip word 0x40, or 64, points past the twelve bytes
    // there are.
    const std::vector<uint8_t> pastEnd = {'[', ' ', 96, 0, 0, 0, 1, 0x40, 0, 0, 0, 0};
    SobAssembler storesToNull;
    // Stores 1 at address 0, which faults when the block runs.
    storesToNull.Op(31, {Val(1), Val(0)}).Op(1);
    ScenarioValue shortTail = Expr(ReturnsValue(1));
    shortTail.tailDelta = 4000;
    SobAssembler wildSite;
    // Asks for a relocation at byte 400 of a block that holds a single instruction.
    wildSite.Op(1).AddRelocation(SobAssembler::kSelf, 400, 0);
    struct Case {
        const char* name;
        ScenarioAssembler stream;
    } cases[] = {
        {"opcode 130", ScenarioAssembler().Record(130).End()},
        {"opcode -1", ScenarioAssembler().Record(-1).End()},
        {"condition kind 4", ScenarioAssembler().Raw({'[', ' ', 96, 0, 0, 0, 4, 0, 0, 0, 0, 0}).End()},
        {"argument kind 4", ScenarioAssembler().Raw({'[', ' ', 96, 0, 0, 0, 1, 5, 0, 0, 0, 1, 1, 4}).End()},
        {"skip offset past the code", ScenarioAssembler().Raw({'[', ' ', 96, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x10, 0, 0}).End()},
        {"record cut short", ScenarioAssembler().Raw(pastEnd)},
        {"string past the code", ScenarioAssembler().Raw({'[', ' ', 35, 0, 0, 0, 1, 5, 0, 0, 0, 1, 1, 1, 0xFF, 0x7F, 'a'}).End()},
        {"string without its end", ScenarioAssembler().Raw({'[', ' ', 35, 0, 0, 0, 1, 7, 0, 0, 0, 1, 1, 1, 2, 0, 'a', 'b'}).End()},
        {"expression that faults", ScenarioAssembler().Record(96, {Expr(storesToNull)}).End()},
        {"expression tail past the code", ScenarioAssembler().Record(96, {shortTail}).End()},
        {"relocation site past the block", ScenarioAssembler().Record(96, {Expr(wildSite)}).End()},
        {"inline block that faults", ScenarioAssembler().Script(storesToNull).End()},
        {"inline tail past the code", ScenarioAssembler().Script(ReturnsValue(1), 4000).End()},
        {"jump offset past the code", ScenarioAssembler().Raw({'[', ' ', 1, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0xFF, 0, 0, 0, 0, 1}).End()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frame->EndRun();
        testing::internal::CaptureStderr();
        EXPECT_EQ(Run(c.stream), TgsFrame::kBadRecord);
        // The run ends, but not without a word on where.
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said.rfind("pellmark: scenario A: a damaged record at code offset ", 0), 0u) << said;
    }
}

// A page longer than its buffer shows what fits; the rest of that page, text and queued records
// alike, is left out, the terminal says where, and the scenario goes on after it.
TEST_F(Interpreter, APageLongerThanItsBufferIsCutAndTheRunGoesOn) {
    const size_t full = TgsFrame::kTextBufferSize;
    ScenarioAssembler rubies;
    // 20 records of 270 bytes make 5400, more than the 4096 there are. 15 take 4050; a 16th would
    // need 4320 and is left out whole.
    for (int i = 0; i < 20; ++i) rubies.Record(27, {Str(std::string(250, 'r'))});
    struct Case {
        const char* name;
        ScenarioAssembler page;
        // The cut falls between characters but may fall within a number: two bytes are free for
        // 12345, and 12 goes in. After a two-byte character that did not fit, one byte stays free,
        // yet the b behind it is dropped too, so the page ends at 4095 bytes with no gap in its
        // text.
        size_t kept;  // bytes of the page in the buffer
    } cases[] = {
        {"text one byte past", ScenarioAssembler().Text(std::string(full + 1, 'a')), full},
        {"a two-byte character that would end past it",
         ScenarioAssembler().Text(std::string(full - 1, 'a') + "\x82\xA0"), full - 1},
        {"an inserted number past it", ScenarioAssembler().Text(std::string(full - 2, 'a')).Record(5, {Int(12345)}),
         full},
        {"text after a character that did not fit",
         ScenarioAssembler().Text(std::string(full - 1, 'a') + "\x82\xA0" + "b"), full - 1},
        {"queued records past it", rubies, 15 * 270},  // 14 bytes a record and 256 its string's
        {"a queued record after text that did not fit", ScenarioAssembler().Text(std::string(full + 1, 'a')).Record(14),
         full},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        frame->EndRun();
        ops.calls.clear();
        testing::internal::CaptureStderr();
        // Record 93 behind the page shows that the cut drops page content while a record that acts
        // at once still runs.
        EXPECT_EQ(Run(c.page.Record(93).End()), 0);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(frame->TextBuffer().size(), c.kept);
        EXPECT_EQ(ops.calls, std::vector<std::string>{"CopySceneToBack()"}) << "the record after the page runs";
        const std::string line = "pellmark: scenario A: a page runs past its 4096-byte text buffer at code offset ";
        EXPECT_EQ(said.find(line), 0u) << said;
        EXPECT_EQ(said.find(line, 1), std::string::npos) << "once a page: " << said;
    }
    // The next page has the whole buffer again.
    frame->ClearText();
    EXPECT_EQ(frame->QueueCommand(14, {}), 0);
}

// A variable the table does not have (a scenario built against another table) reads as 0 where
// the record names it, the terminal says which, and the run goes on.
TEST_F(Interpreter, AVariableTheTableDoesNotHaveReadsAsZero) {
    struct Case {
        const char* name;
        ScenarioAssembler stream;
        std::vector<std::string> calls;
        std::string text;
        // Variable 0 is the table's sole entry and has elements 0 and 1, so variable 1 and element
        // 2 are the nearest misses. Because the value is 0, record 93 is skipped and the inverted
        // jump is taken, leaving "b".
        std::string line;
    } cases[] = {
        {"an argument past the table",
         ScenarioAssembler().Record(96, {Var(1, 0)}).Text("x"),
         {"Cross(0)"},
         "x",
         "reads variable 1 element 0"},
        {"an argument past the variable's elements",
         ScenarioAssembler().Record(96, {Var(0, 2)}).Text("x"),
         {"Cross(0)"},
         "x",
         "reads variable 0 element 2"},
        {"a condition past the table",
         ScenarioAssembler().Record(93, {}, VarCondition(9999, 0)).Text("x"),
         {},
         "x",
         "reads variable 9999 element 0"},
        {"an inverted jump on it",
         ScenarioAssembler().Record(0, {Target("there")}, VarCondition(9999, 0)).Text("a").Label("there").Text("b"),
         {},
         "b",
         "reads variable 9999 element 0"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        frame->EndRun();
        ops.calls.clear();
        testing::internal::CaptureStderr();
        EXPECT_EQ(Run(c.stream.End()), 0);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(ops.calls, c.calls);
        EXPECT_EQ(Text(), c.text);
        EXPECT_EQ(said.rfind("pellmark: scenario A: the record at code offset 0 ", 0), 0u) << said;
        EXPECT_NE(said.find(c.line + ", which the variable table does not have; it reads as 0\n"), std::string::npos)
            << said;
    }
}

// An address just past the code, where an empty block placed last starts, links; one
// further on is a bad record.
TEST_F(Interpreter, AnExpressionMayPointJustPastItsCode) {
    SobAssembler code = ReturnsValue(5);
    // An extra word at the end of the block, used as the place to be relocated; the result of 5
    // does not depend on it.
    code.Data("spare", {Val(0)});
    const uint32_t length = static_cast<uint32_t>(SplitSobBlock(code).image.size());
    for (uint32_t past : {0u, 1u}) {
        SCOPED_TRACE(past);
        frame->EndRun();
        ops.calls.clear();
        SobAssembler pointing = code;
        // Points spare at length, just past the image, or at length + 1, which is refused before
        // Cross is called.
        pointing.AddRelocation(SobAssembler::kSelf, code.Offset("spare"), length + past);
        EXPECT_EQ(Run(ScenarioAssembler().Record(96, {Expr(pointing)}).End()), past ? TgsFrame::kBadRecord : 0);
        EXPECT_EQ(ops.calls, past ? std::vector<std::string>{} : std::vector<std::string>{"Cross(5)"});
    }
}

TEST_F(Interpreter, ExpressionsAreMarkedLinkedAfterTheirFirstUse) {
    const SobAssembler code = ReturnsValue(5);
    const uint32_t length = static_cast<uint32_t>(SplitSobBlock(code).image.size());
    EXPECT_EQ(Run(ScenarioAssembler().Record(96, {Expr(code)}).End()), 0);
    EXPECT_EQ(ops.calls, std::vector<std::string>{"Cross(5)"});
    // '[', ' ', opcode, condition kind, skip, count, flag, kind, length, code: then the linked byte.
    const uint32_t linked = frame->CurrentScript()->CodeStart() + 16 + length;
    EXPECT_EQ(host->Arena().Ptr(linked)[0], 1);
}

// Builds a block that calls a native with the address of a name and a cell for the answer. The
// tests below use native 0 to ask for a module call and 1 for a jump. With yield set, the block
// stops once after the request, so the called module gets to run before the block goes on to its
// end.
SobAssembler RequestThenYield(uint32_t native, const std::string& name, bool yield) {
    SobAssembler code;
    code.Op(5, {NativeRef(native), Ref("args"), Ref("out")});
    if (yield) code.Op(0);
    code.Op(1).Data("args", {Ref("name")}).String("name", name).Data("out", {Val(0)});
    return code;
}

// A jump, a call that finds no module and an end request each end the run with -1 before the text
// behind the block. The first two also show a message.
TEST_F(Interpreter, NestedCodeMayNotJumpAndReportsFailedCalls) {
    struct Case {
        const char* name;
        SobAssembler code;
        int result;
        // Shift-JIS bytes, empty for no message. A literal is broken before an e because that
        // letter would be read as one more hex digit of the escape in front of it.
        std::string message;
    } cases[] = {
        {"jump", RequestThenYield(1, "X", false), -1,
         "\x83V\x83X\x83""e\x83\x80\x83X\x83N\x83\x8A\x83v\x83g\x92\x86\x82\xC5Jump\x96\xBD\x97\xDF\x82\xCD\x8Eg\x97p\x82"
         "\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1"},
        {"call to a missing module", RequestThenYield(0, "NOPE", true), -1,
         "Call\x96\xBD\x97\xDF\x82\xC5\x83X\x83N\x83\x8A\x83v\x83g\x82\xCC\x83\x8D\x81[\x83h\x82\xC9\x8E\xB8\x94s"},
        {"end request", [] {
             SobAssembler c;
             c.Op(5, {NativeRef(2), Val(0), Ref("out")}).Op(1).Data("out", {Val(0)});
             return c;
         }(),
         -1, ""},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        frame->EndRun();
        services.messages.clear();
        // A request left in this global by one case would carry over into the next.
        gScriptRequest = 0;
        EXPECT_EQ(Run(ScenarioAssembler().Script(c.code).Text("after").End()), c.result);
        EXPECT_EQ(Text(), "");
        EXPECT_EQ(services.messages, c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message});
    }
}

TEST_F(Interpreter, NestedCodeCallsAModuleAndComesBack) {
    SobAssembler sub;
    // Stores 66 in the word that RetTgsExpAddress names, so the test can tell that the module ran.
    sub.Op(31, {Val(66), HostRef(0)}).Op(1);
    files.files["SCRIPT\\SUB.SOB"] = sub.Module();
    const size_t modules = host->Modules().size();
    EXPECT_EQ(Run(ScenarioAssembler().Script(RequestThenYield(0, "SUB", true)).Text("after").End()), 0);
    EXPECT_EQ(Text(), "after");
    EXPECT_EQ(host->ReadWord(host->RetTgsExpAddress()), 66);
    EXPECT_EQ(host->Modules().size(), modules);
}

TEST_F(Interpreter, NestedCodeWaitsFramePassesWhileItYields) {
    SobAssembler code;
    code.Op(0).Op(0).Op(1);
    int passes = 0;
    // The block yields twice and each yield takes one pass, so 2 are counted and the limit of 10
    // is not reached. A pass that returns 0, as further down, ends the run with -1.
    frame->SetFramePass([&] { return ++passes < 10 ? 1 : 0; });
    EXPECT_EQ(Run(ScenarioAssembler().Script(code).Text("t").End()), 0);
    EXPECT_EQ(passes, 2);
    EXPECT_EQ(Text(), "t");
    frame->EndRun();
    frame->SetFramePass([] { return 0; });
    EXPECT_EQ(Run(ScenarioAssembler().Script(code).Text("t").End()), -1);
}

TEST_F(Interpreter, LoopsThatNeverWaitHandFramesBackUntilTheGameEnds) {
    SobAssembler selfJump;
    selfJump.Label("loop").Op(6, {Ref("loop")});
    struct Case {
        const char* name;
        ScenarioAssembler scenario;
        std::string label;  // passed to Run when the scenario jumps by label
    } cases[] = {
        {"opcode 1 to its own offset", ScenarioAssembler().Label("loop").Record(1, {Target("loop")}).End(), ""},
        {"opcode 8 to its own label", ScenarioAssembler().Label("here").Record(8, {Str("here")}).End(), "here"},
        {"inline script block jumping to itself", ScenarioAssembler().Script(selfJump).Text("t").End(), ""},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        frame->EndRun();
        gScriptRequest = 0;
        // The first passes go on as a game's long run would; the third brings the end request.
        int passes = 0;
        frame->SetFramePass([&] { return ++passes < 3 ? 1 : 0; });
        std::vector<std::pair<std::string, uint32_t>> labels;
        // Opcode 8 looks its label up by name, so that label goes into the script's table; opcode
        // 1 carries its target in the record itself.
        if (!c.label.empty()) labels.emplace_back(c.label, c.scenario.Offset(c.label));
        EXPECT_EQ(Run(c.scenario, labels), -1);
        EXPECT_EQ(passes, 3);
    }
}

// Unlike code nested in a scenario, a system script started by CallSystemScript may ask for a
// jump: FIRST gives way to SECOND, which stores 9, no message is shown, and the module count is
// back where it was. A name without a file gives kModuleNotLoaded.
TEST_F(Interpreter, SystemScriptsMayJump) {
    SobAssembler first = RequestThenYield(1, "SECOND", false);
    SobAssembler second;
    second.Op(31, {Val(9), HostRef(0)}).Op(1);
    files.files["SCRIPT\\FIRST.SOB"] = first.Module();
    files.files["SCRIPT\\SECOND.SOB"] = second.Module();
    const size_t modules = host->Modules().size();
    EXPECT_EQ(frame->CallSystemScript("FIRST"), 0);
    EXPECT_EQ(host->ReadWord(host->RetTgsExpAddress()), 9);
    EXPECT_EQ(host->Modules().size(), modules);
    EXPECT_TRUE(services.messages.empty());
    EXPECT_EQ(frame->CallSystemScript("MISSING"), TgsFrame::kModuleNotLoaded);
}

}  // namespace
}  // namespace pmk
