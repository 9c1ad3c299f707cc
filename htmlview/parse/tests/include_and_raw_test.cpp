// Include comments, SCRIPT and TEXTAREA content.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tokenizer_harness.h"

namespace {

struct TIncludeCall {
  std::string Command;
  std::vector<std::string> Params;
};

// An include handler that records its calls and answers from a function.
struct TIncludeRecorder {
  std::vector<TIncludeCall> Calls;
  std::function<std::string(const std::string&)> Answer = [](const std::string&) { return std::string(); };

  // The returned function holds a pointer to this recorder, so the recorder must stay in place
  // while the harness can still call it; the tests declare it first. Tests that set no
  // CallingObject pass null as the expected sender.
  TIncludeType Handler(void* expectedSender) {
    return [this, expectedSender](void* sender, const std::string& command, std::vector<std::string> params,
                                  std::string& text) {
      EXPECT_EQ(sender, expectedSender);
      Calls.push_back({command, std::move(params)});
      text = Answer(command);
    };
  }
};

// Keeps one element per AppendText call, so tests see where the text was split as well as what it
// says.
struct TTextArea : TTextAreaContent {
  std::vector<std::string> Appended;
  int Resets = 0;
  void AppendText(const std::string& text) override { Appended.push_back(text); }
  void ResetValue() override { ++Resets; }
};

}  // namespace

TEST(IncludeComments, CommandAndParameters) {
  struct Case {
    const char* page;
    const char* command;
    std::vector<std::string> params;
  };
  // In the third case a parameter without a value comes out as "a=", spaces around the equals sign
  // vanish, the entity is decoded and the line end within quotes becomes one space. In the last
  // case an inner comment opener has no effect: the first closer ends the whole comment.
  const Case cases[] = {
      {"<!--#Date-->x", "Date", {}},
      {"<!--#DateTime format='dd.mm' lang=ru -->x", "DateTime", {"format=dd.mm", "lang=ru"}},
      {"<!--#my_cmd a b = \"x&amp;y\r\nz\" c=1-->x", "my_cmd", {"a=", "b=x&y z", "c=1"}},
      {"<!--#Time <!-- inner -->x", "Time", {}},
  };
  for (const Case& c : cases) {
    int sender = 0;
    TIncludeRecorder recorder;
    TTokenizerHarness harness(c.page);
    harness.Context.CallingObject = &sender;
    harness.Context.IncludeHandler = recorder.Handler(&sender);
    EXPECT_EQ(harness.Texts(), std::vector<std::string>{"x"}) << c.page;
    ASSERT_EQ(recorder.Calls.size(), 1u) << c.page;
    EXPECT_EQ(recorder.Calls[0].Command, c.command);
    EXPECT_EQ(recorder.Calls[0].Params, c.params) << c.page;
  }
}

TEST(IncludeComments, ReturnedMarkupIsReadWithoutAdvancingTheSourceIndex) {
  TIncludeRecorder recorder;
  recorder.Answer = [](const std::string&) { return std::string("<b>x</b>"); };
  TTokenizerHarness harness("a<!--#X-->c");
  harness.Context.IncludeHandler = recorder.Handler(nullptr);
  auto records = harness.ReadAll();
  ASSERT_EQ(records.size(), 5u);
  EXPECT_EQ(records[0].Text, "a");
  EXPECT_EQ(records[1].Sy, BSy);
  EXPECT_EQ(records[2].Text, "x");
  // The comment spans indexes 1 to 9, so the returned x takes index 9 and the c after the comment
  // takes 10.
  EXPECT_EQ(records[2].Indices, std::vector<int>{9});  // the ">" of the comment
  EXPECT_EQ(records[3].Sy, BEndSy);
  EXPECT_EQ(records[4].Text, "c");
  EXPECT_EQ(records[4].Indices, std::vector<int>{10});
}

TEST(IncludeComments, TextRunGoesOnAcrossTheComment) {
  TIncludeRecorder recorder;
  recorder.Answer = [](const std::string&) { return std::string("16.12.2026"); };
  TTokenizerHarness harness("Today: <!--#Date--> ok");
  harness.Context.IncludeHandler = recorder.Handler(nullptr);
  EXPECT_EQ(harness.Texts(), std::vector<std::string>{"Today: 16.12.2026 ok"});
}

TEST(IncludeComments, ReturnedIncludesAreAskedAgainWithinTheCaps) {
  // Text that holds one more include: expanded 16 deep, then dropped.
  TIncludeRecorder nested;
  nested.Answer = [](const std::string&) { return std::string("[<!--#N-->]"); };
  TTokenizerHarness deep("<!--#N-->end");
  deep.Context.IncludeHandler = nested.Handler(nullptr);
  std::vector<std::string> texts = deep.Texts();
  // Each call adds one bracket pair inside the previous one; the comment in the sixteenth answer
  // is dropped, leaving 16 of each bracket.
  EXPECT_EQ(nested.Calls.size(), 16u);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], std::string(16, '[') + std::string(16, ']') + "end");

  // Text that holds two includes: at most 1000 expansions per page.
  TIncludeRecorder doubling;
  doubling.Answer = [](const std::string&) { return std::string("<!--#D--><!--#D-->"); };
  TTokenizerHarness wide("<!--#D-->end");
  wide.Context.IncludeHandler = doubling.Handler(nullptr);
  EXPECT_EQ(wide.Texts(), std::vector<std::string>{"end"});
  // Sixteen levels of doubling would allow 1 + 2 + 4 and so on up to 32,768, or 65,535 calls, so
  // it is the limit on the count that stops this page.
  EXPECT_EQ(doubling.Calls.size(), 1000u);
  EXPECT_EQ(wide.Context.IncludeCount, 1000);
}

// A 9-byte page whose handler returns two more include comments and 100 KB
// each time: the text returned per page is capped in bytes, not only in
// expansions (before, 1000 expansions made one 95 MB text run).
TEST(IncludeComments, ReturnedTextIsCappedPerPage) {
  EXPECT_EQ(TParserContext::kMaxIncludeBytesPerPage, std::size_t{16} << 20);
  TIncludeRecorder recorder;
  const std::string answer = "<!--#X--><!--#X-->" + std::string(100000, 'x');
  recorder.Answer = [&answer](const std::string&) { return answer; };
  TTokenizerHarness harness("<!--#X-->");
  harness.Context.IncludeHandler = recorder.Handler(nullptr);
  // Lowers the cap to 1,048,576 bytes for a short run. One answer has 18 + 100,000 bytes, so ten
  // use 1,000,180 and the eleventh keeps its first 48,396.
  harness.Context.MaxIncludeBytes = 1 << 20;
  std::size_t shown = 0;
  for (const std::string& text : harness.Texts()) shown += text.size();
  EXPECT_EQ(harness.Context.IncludeBytes, std::size_t{1} << 20);
  EXPECT_GT(shown, 900000u);
  // The 18 bytes of comments in each of the 11 answers show no text, so less than the cap is
  // visible: 1,048,576 - 198 = 1,048,378.
  EXPECT_LT(shown, std::size_t{1} << 20);
  EXPECT_EQ(recorder.Calls.size(), 11u);  // the eleventh answer is cut, later comments are dropped
}

TEST(IncludeComments, SiblingIncludesDoNotCountAsDepth) {
  TIncludeRecorder recorder;
  recorder.Answer = [](const std::string&) { return std::string("i"); };
  std::string page;
  // Forty comments side by side exceed the 16 levels, so a depth that did not go back down after
  // each one would lose some of them.
  for (int i = 0; i < 40; ++i) page += "<!--#S-->";
  TTokenizerHarness harness(page);
  harness.Context.IncludeHandler = recorder.Handler(nullptr);
  EXPECT_EQ(harness.Texts(), std::vector<std::string>{std::string(40, 'i')});
}

TEST(IncludeComments, ReturnedTextIsCutAtNul) {
  TIncludeRecorder recorder;
  // The explicit length 5 keeps the zero byte and what follows it in the string; without it the
  // answer would already end at "ab".
  recorder.Answer = [](const std::string&) { return std::string("ab\0cd", 5); };
  TTokenizerHarness harness("<!--#X-->!");
  harness.Context.IncludeHandler = recorder.Handler(nullptr);
  EXPECT_EQ(harness.Texts(), std::vector<std::string>{"ab!"});
}

TEST(IncludeComments, HandlerThatStartsAnotherParseIsRefused) {
  TTokenizerHarness harness("a<!--#X-->");
  bool refused = false;
  harness.Context.IncludeHandler = [&](void*, const std::string&, std::vector<std::string>, std::string&) {
    try {
      TParseSession nested(harness.Context);
    } catch (const EParseRefused&) {
      refused = true;
      // Rethrown so that the refusal also travels out through the tokenizer to the caller.
      throw;
    }
  };
  harness.Context.NextChar();
  // The text run goes on into the comment, so the very first NextSymbol already calls the handler.
  EXPECT_THROW(harness.Context.NextSymbol(), EParseRefused);
  EXPECT_TRUE(refused);
}

TEST(IncludeComments, OpenIncludeCommentAtEnd) {
  TIncludeRecorder recorder;
  TTokenizerHarness harness("a<!--#X y='open");
  harness.Context.IncludeHandler = recorder.Handler(nullptr);
  EXPECT_EQ(harness.Texts(), std::vector<std::string>{"a"});
  EXPECT_EQ(harness.Error, "Open Comment at End of HTML File");
  EXPECT_TRUE(recorder.Calls.empty());
}

TEST(Script, ContentGoesToTheHandler) {
  struct Case {
    const char* page;
    const char* script;
    const char* after;
  };
  // A lone line feed reaches the handler as CR LF, and comments stay in the script text. Only a
  // whole SCRIPT end tag ends the content, in upper or lower case and even with a space before its
  // bracket; "scripts" does not. A script that is never closed hands over what there is.
  const Case cases[] = {
      {"<script language=js name=n>var a = 1;\nvar b;</SCRIPT>after", "var a = 1;\r\nvar b;", "after"},
      {"<script>a<!-- c -->b</ScRiPt >after", "a<!-- c -->b", "after"},
      {"<script>x = '</scripts>';\r\n</script>after", "x = '</scripts>';\r\n", "after"},
      {"<script>if (a < b) c();</script>after", "if (a < b) c();", "after"},
      {"<script>open", "open", ""},
      // A tag-like piece right before the end tag must not swallow it.
      {"<script>x<y</script>after", "x<y", "after"},
      {"<script>if (a<b</script>after", "if (a<b", "after"},
  };
  for (const Case& c : cases) {
    int sender = 0;
    TTokenizerHarness harness(c.page);
    harness.Context.CallingObject = &sender;
    std::vector<std::string> seen;
    TScriptEvent handler = [&](void* s, const std::string& name, const std::string& language,
                               const std::string& script) {
      EXPECT_EQ(s, &sender);
      seen = {name, language, script};
    };
    harness.Context.NextChar();
    harness.Context.NextSymbol();
    ASSERT_EQ(harness.Context.Sy, ScriptSy) << c.page;
    harness.Context.ParseScript(handler);
    EXPECT_FALSE(harness.Context.InScript);
    ASSERT_EQ(seen.size(), 3u) << c.page;
    EXPECT_EQ(seen[2], c.script) << c.page;
    harness.Context.NextSymbol();
    EXPECT_EQ(harness.Context.Token.Count() ? platform::text::WideToUtf8(harness.Context.Token.WideText()) : "",
              c.after)
        << c.page;
  }
  TTokenizerHarness named("<script language=js name=n></script>");
  std::vector<std::string> seen;
  named.Context.NextChar();
  named.Context.NextSymbol();
  // The handler gets the name before the language, although the tag gives them the other way
  // round.
  named.Context.ParseScript([&](void*, const std::string& n, const std::string& l, const std::string&) {
    seen = {n, l};
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"n", "js"}));
}

TEST(Script, WithoutHandlerCommentsAreStillSkipped) {
  TTokenizerHarness harness("<script><!-- </script> -->x</script><b>");
  auto records = harness.ReadAll();
  // The end tag inside the comment does not close the script; the x and the real end tag leave no
  // record of their own.
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].Sy, ScriptSy);
  EXPECT_EQ(records[1].Sy, BSy);
}

TEST(TextArea, InitialTextLineByLine) {
  TTokenizerHarness harness("<textarea>\r\nline 1\nli&amp;ne <b>2</b>\r\nend</TEXTAREA >rest");
  harness.Context.NextChar();
  harness.Context.NextSymbol();
  ASSERT_EQ(harness.Context.Sy, TextAreaSy);
  TTextArea area;
  harness.Context.ReadTextAreaContent(area);
  // Line ends are written as CR LF and stay with the line they close, starting with the empty
  // first line. The entity is decoded, while the B tags stay as text. The last piece has no line
  // end.
  EXPECT_EQ(area.Appended, (std::vector<std::string>{"\r\n", "line 1\r\n", "li&ne <b>2</b>\r\n", "end"}));
  EXPECT_EQ(area.Resets, 1);
  // The end tag remains the current symbol, so the next NextSymbol moves on to the text after it.
  EXPECT_EQ(harness.Context.Sy, TextAreaEndSy);
  harness.Context.NextSymbol();
  EXPECT_EQ(platform::text::WideToUtf8(harness.Context.Token.WideText()), "rest");
}

TEST(TextArea, EndOfTextEndsIt) {
  TTokenizerHarness harness("<textarea>" + std::string(250, 'q'));
  harness.Context.NextChar();
  harness.Context.NextSymbol();
  TTextArea area;
  harness.Context.ReadTextAreaContent(area);
  // Long text without a line end arrives in one piece, and ResetValue is still called once
  // although no end tag came.
  EXPECT_EQ(area.Appended, std::vector<std::string>{std::string(250, 'q')});
  EXPECT_EQ(area.Resets, 1);
  EXPECT_EQ(harness.Context.Sy, EofSy);
}
