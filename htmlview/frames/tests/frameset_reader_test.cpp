// Frame-set documents: telling them from pages and the order of the
// callbacks while one is read.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "htmlview/frames/frameset_reader.h"
#include "platform/files/files.h"
#include "platform/text/codepage.h"
#include "platform/ui/application.h"

namespace {

// Small integers cast to pointers stand in for the sets, so that recorded calls can be compared as
// plain numbers. They point at no object: this works only as long as whoever receives one hands it
// back without dereferencing it.
TSubFrameSet* SetId(std::intptr_t n) { return reinterpret_cast<TSubFrameSet*>(n); }
std::intptr_t IdOf(TSubFrameSet* s) { return reinterpret_cast<std::intptr_t>(s); }

// Records every callback as one line: "attrs 1 ROWS=..", "sub 1->2",
// "frame 2 a.htm", "done 2".
class TRecordingViewer : public TFrameViewerBase {
 public:
  // Built with a null argument, since the recorder needs nothing but the callbacks and the handler
  // fields the tests fill in.
  TRecordingViewer() : TFrameViewerBase(nullptr) {}
  void NewFrame(TSubFrameSet* set, const TAttributeList& attributes, const std::string& base) override {
    const TAttribute* src = attributes.FindAttribute(SrcSy);
    Calls.push_back("frame " + std::to_string(IdOf(set)) + " " + (src ? src->Text : std::string("-")));
    Bases.push_back(base);
  }
  TSubFrameSet* NewSubFrameSet(TSubFrameSet* set) override {
    // A refusal answers null and leaves LastId alone, so no number is used up by a set that was
    // not taken.
    if (RefuseSets) {
      Calls.push_back("sub " + std::to_string(IdOf(set)) + "->none");
      return nullptr;
    }
    // Counted up before use: the top set is 1, so the first nested set becomes 2.
    ++LastId;
    Calls.push_back("sub " + std::to_string(IdOf(set)) + "->" + std::to_string(LastId));
    return SetId(LastId);
  }
  void FrameSetAttributes(TSubFrameSet* set, const TAttributeList& attributes) override {
    std::string line = "attrs " + std::to_string(IdOf(set));
    for (const std::string& a : attributes.AttributesAsStrings()) line += " " + a;
    Calls.push_back(line);
  }
  // A set is done with the head read before it already known.
  void FrameSetDone(TSubFrameSet* set) override {
    Calls.push_back("done " + std::to_string(IdOf(set)));
    // The base is copied at the moment of the call, which lets a test tell a base known by then
    // from one that is filled in only after the reading.
    BasesWhenDone.push_back(FDocumentResults.Base);
  }

  std::vector<std::string> Calls;
  std::vector<std::string> Bases;
  std::vector<std::string> BasesWhenDone;
  // Starts at the number Read gives the top set. Read does not reset it, so numbers go on across
  // several reads in one test unless the test sets it back to 1.
  std::intptr_t LastId = 1;
  // Takes no nested set, as a set that has no room left.
  bool RefuseSets = false;
};

class FrameSetReaderTest : public ::testing::Test {
 protected:
  // Called for its effect only, the result is dropped. The viewer is a member of the fixture and
  // is therefore already built at this point.
  void SetUp() override { platform::ui::Application(); }
  bool IsSet(const std::string& text) { return IsFrameSetDocument(TFrameSourceKind::Text, "", text, viewer); }
  // Reads the text into set 1 and returns a copy of the calls, which a later Read leaves as it is.
  // Only Calls is cleared first; Bases, BasesWhenDone and LastId carry over from the read before.
  std::vector<std::string> Read(const std::string& text, const TMetaType& meta = nullptr) {
    viewer.Calls.clear();
    results = ParseFrameSetDocument(viewer, SetId(1), TFrameSourceKind::Text, meta, text, "c:\\site\\top.htm");
    return viewer.Calls;
  }
  TRecordingViewer viewer;
  TParseResults results;
};

TEST_F(FrameSetReaderTest, FrameSetDocumentsAreToldFromPages) {
  struct Case {
    const char* text;
    bool isSet;
  } cases[] = {
      {"<html><head><title>T</title><meta name=a content=b></head><frameset cols=*,*>", true},
      {"<p>text</p><frameset cols=*,*>", false},
      {"<body><frameset>", false},
      {"plain text before <frameset>", true},  // text is no body content
      {"<script>document.write('<p>')</script><frameset>", true},
      {"<img src=a.gif><frameset>", false},
      {"<table><frameset>", false},
      {"", false},
      {"<html><head></head></html>", false},
  };
  // The text is streamed into the failure message because the rows have no names of their own.
  for (const Case& c : cases) EXPECT_EQ(IsSet(c.text), c.isSet) << c.text;
}

// A nested set that the viewer does not take is passed over with all it
// holds, and the reading goes on after it.
TEST_F(FrameSetReaderTest, NestedSetsRaiseTheCallbacksInDocumentOrder) {
  // Three levels: the ROWS set is 1, the COLS set 2 and the bare one 3. The frames c.htm and d.htm
  // each follow a closed set, so they show that reading returns to the set around it.
  const std::string page =
      "<title>Top</title><frameset rows=\"50%,*\"><frame src=a.htm>"
      "<frameset cols=\"1*,2*\"><frame src=b.htm><frameset><frame src=e.htm></frameset><frame src=c.htm>"
      "</frameset><frame src=d.htm></frameset>";
  struct Case {
    bool refuse;
    std::vector<std::string> calls;
  };
  // When set 2 is refused, the first closing tag belongs to the bare set inside it and must not
  // end the skipping. If it did, c.htm would show up among the calls; the next one expected is
  // d.htm, in set 1.
  const Case cases[] = {
      {false,
       {"attrs 1 ROWS=50%,*", "frame 1 a.htm", "sub 1->2", "attrs 2 COLS=1*,2*", "frame 2 b.htm", "sub 2->3",
        "attrs 3", "frame 3 e.htm", "done 3", "frame 2 c.htm", "done 2", "frame 1 d.htm", "done 1"}},
      {true, {"attrs 1 ROWS=50%,*", "frame 1 a.htm", "sub 1->none", "frame 1 d.htm", "done 1"}},
  };
  for (const Case& c : cases) {
    viewer.RefuseSets = c.refuse;
    // Both rounds expect the same numbering, so the second must not go on from the 3 that the
    // first one reached.
    viewer.LastId = 1;
    EXPECT_EQ(Read(page), c.calls);
    EXPECT_EQ(results.Title, "Top");
    // The page has no BASE element, so frames get the file name that Read passed in.
    EXPECT_EQ(viewer.Bases.front(), "c:\\site\\top.htm");
  }
}

// NOFRAMES is tried both inside the set and after it, each time holding a nested set whose tags
// must neither open nor close anything. The script holds a frame tag in a string, which must not
// be reported either.
TEST_F(FrameSetReaderTest, NoFramesContentIsPassedOverAndScriptDoesNotHideTheNextFrame) {
  auto calls = Read(
      "<frameset cols=*,*><noframes><frame src=hidden.htm><frameset></frameset></noframes>"
      "<script>var s = '<frame src=x>';</script><frame src=after.htm></frameset>"
      "<noframes><frameset><frame src=gone.htm></frameset></noframes>");
  std::vector<std::string> expected = {"attrs 1 COLS=*,*", "frame 1 after.htm", "done 1"};
  EXPECT_EQ(calls, expected);
}

TEST_F(FrameSetReaderTest, ScriptHandlerSeesScriptsOfTheFrameSet) {
  std::vector<std::string> scripts;
  viewer.FOnScriptHandler = [&](void*, const std::string&, const std::string&, const std::string& text) {
    scripts.push_back(text);
  };
  auto calls = Read("<frameset><script>a=1</script><frame src=x.htm></frameset>");
  EXPECT_EQ(scripts, std::vector<std::string>{"a=1"});
  // The three are attrs, frame and done: a script reaches its own handler and adds no frame
  // callback.
  EXPECT_EQ(calls.size(), 3u);
}

TEST_F(FrameSetReaderTest, HeadElementsReachTheirHandlersAndBodyContentEndsTheReading) {
  std::vector<std::string> metas;
  void* metaSender = nullptr;
  TMetaType meta = [&](void* sender, const std::string& httpEq, const std::string& name, const std::string& content) {
    metaSender = sender;
    // The fields are joined with bars so that an absent one shows as a gap: a META with no name
    // gives "refresh||1;url=b.htm".
    metas.push_back(httpEq + "|" + name + "|" + content);
  };
  std::vector<std::string> sounds;
  viewer.FOnSoundHandler = [&](void*, const std::string& src, int loop, bool) {
    sounds.push_back(src + ":" + std::to_string(loop));
  };
  // The P after the closed set is body content and stops the reading. Otherwise the second set
  // would add its own calls to the three expected.
  auto calls = Read(
      "<base href=\"c:\\other\\\" target=main><meta http-equiv=refresh content=\"1;url=b.htm\">"
      "<bgsound src=s.wav loop=3><frameset><frame src=a.htm></frameset><p><frameset><frame src=z.htm>",
      meta);
  EXPECT_EQ(calls.size(), 3u);
  EXPECT_EQ(metas, std::vector<std::string>{"refresh||1;url=b.htm"});
  // The META handler gets the set being read as its sender, not the viewer.
  EXPECT_EQ(metaSender, SetId(1));
  EXPECT_EQ(sounds, std::vector<std::string>{"s.wav:3"});
  EXPECT_EQ(results.Base, "c:\\other\\");
  EXPECT_EQ(results.BaseTarget, "main");
  EXPECT_EQ(viewer.BasesWhenDone, std::vector<std::string>{"c:\\other\\"});
}

TEST_F(FrameSetReaderTest, TitleIsReadInTheEncodingThePageNames) {
  // One expected value serves all rows: whatever encoding the page is in, the title comes out in
  // the ANSI code page. In the KOI8-R row the charset is named only after the title, so the title
  // cannot be converted for good as soon as it is read.
  const std::string ansi = platform::text::Utf8ToAnsi("Привет");
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"no charset: the ANSI code page", "<title>" + ansi + "</title><frameset>"},
      {"KOI8-R named after the title",
       "<title>\xF0\xD2\xC9\xD7\xC5\xD4</title>"
       "<meta http-equiv=Content-Type content=\"text/html; charset=koi8-r\"><frameset>"},
      {"UTF-8 by META CHARSET", "<meta charset=utf-8><title>Привет</title><frameset>"},
      {"UTF-8 by its signature", "\xEF\xBB\xBF<title>Привет</title><frameset>"},
  };
  for (const Case& c : cases) {
    Read(c.text);
    EXPECT_EQ(results.Title, ansi) << c.name;
  }
}

// No "sub" line is expected: the second set goes into set 1 again, so a viewer must be ready for
// FrameSetAttributes and FrameSetDone more than once for the same set.
TEST_F(FrameSetReaderTest, SecondTopLevelFrameSetAddsToTheSameSet) {
  auto calls = Read("<frameset><frame src=a></frameset><frameset rows=*><frame src=b></frameset>");
  std::vector<std::string> expected = {"attrs 1", "frame 1 a", "done 1", "attrs 1 ROWS=*", "frame 1 b", "done 1"};
  EXPECT_EQ(calls, expected);
}

TEST_F(FrameSetReaderTest, DeepNestingIsCappedAndLeftOpenSetsGetNoDone) {
  std::string text;
  for (int i = 0; i < 10000; ++i) text += "<frameset>";
  text += "<frame src=deep.htm>";
  auto calls = Read(text);
  int subs = 0, dones = 0;
  for (const auto& c : calls) {
    // Searching backwards from position 0 can match only at the start, so this is a prefix test;
    // its result adds 0 or 1.
    subs += c.rfind("sub ", 0) == 0;
    dones += c.rfind("done ", 0) == 0;
    EXPECT_NE(c, "frame 16 deep.htm") << "a frame inside an ignored set is reported";
  }
  // The top set counts as a level but is never announced by NewSubFrameSet, hence one less than
  // the cap here and the full cap for the done calls.
  EXPECT_EQ(subs, kMaxFrameSetNesting - 1);
  EXPECT_EQ(dones, kMaxFrameSetNesting);  // the end of the text closes every read set

  // Closed sets past the cap are passed over whole; what follows is read.
  std::string closed;
  for (int i = 0; i < 20; ++i) closed += "<frameset>";
  closed += "<frame src=inner>";
  for (int i = 0; i < 20; ++i) closed += "</frameset>";
  // Each ignored opening tag has to be paired with its closing tag. If they were not counted, the
  // surplus closing tags would end set 1 early and the outer frame would not be reported in it.
  calls = Read("<frameset>" + closed + "<frame src=outer></frameset>");
  // The last call is "done 1", so the frame is the one before it.
  EXPECT_EQ(calls[calls.size() - 2], "frame 1 outer");
}

TEST_F(FrameSetReaderTest, IncludeCommentsAreNotExpandedWhileTellingDocumentsApart) {
  int includes = 0;
  viewer.FOnInclude = [&](void*, const std::string&, std::vector<std::string>, std::string& text) {
    ++includes;
    text = "<p>";
  };
  // A parse left an include handler in the shared state; the test ignores it.
  SharedParserContext().IncludeHandler = viewer.FOnInclude;
  // The handler would put in a P, which is body content, so an expanded comment would turn the
  // answer to false as well as raise the count.
  EXPECT_TRUE(IsSet("<!--#date--><frameset>"));
  EXPECT_EQ(includes, 0);
  // Reading the document does use it.
  auto calls = Read("<frameset><!--#x--><frame src=a></frameset>");
  EXPECT_EQ(includes, 1);
}

class FrameSetFileTest : public FrameSetReaderTest {
 protected:
  void SetUp() override {
    FrameSetReaderTest::SetUp();
    // The process id keeps test runs going on at the same time out of each other's directory.
    dir = std::filesystem::temp_directory_path() / ("frameset_reader_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // The catalog root is shared by the whole process, so the old one is kept here for TearDown to
    // put back.
    oldRoot = platform::files::CatalogRoot();
    platform::files::SetCatalogRoot(dir);
  }
  void TearDown() override {
    platform::files::SetCatalogRoot(oldRoot);
    std::filesystem::remove_all(dir);
  }
  // Writes a file at the catalog root; gives its name as a page names it.
  std::string Write(const std::string& name, const std::string& bytes) {
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before its name is returned. Binary mode keeps the line ends as the test wrote them.
    std::ofstream(dir / name, std::ios::binary) << bytes;
    return "c:\\" + name;
  }
  std::filesystem::path dir, oldRoot;
};

TEST_F(FrameSetFileTest, FilesAreReadAsLinesJoinedWithCrLf) {
  // LF, CRLF and a lone CR each end a line, and the unfinished last line "d" gets a CRLF too. An
  // empty file has no lines and stays empty, while text passed in directly is not touched.
  EXPECT_EQ(ReadFrameSetSource(TFrameSourceKind::FileName, Write("lf.htm", "a\nb\r\nc\rd"), ""), "a\r\nb\r\nc\r\nd\r\n");
  EXPECT_EQ(ReadFrameSetSource(TFrameSourceKind::FileName, Write("empty.htm", ""), ""), "");
  EXPECT_EQ(ReadFrameSetSource(TFrameSourceKind::Text, "", "x\n"), "x\n");

  std::vector<std::string> scripts;
  viewer.FOnScriptHandler = [&](void*, const std::string&, const std::string&, const std::string& text) {
    scripts.push_back(text);
  };
  const std::string file = Write("set.htm", "<frameset>\n<script>\na\nb\n</script>\n<frame src=a>\n</frameset>\n");
  EXPECT_TRUE(IsFrameSetDocument(TFrameSourceKind::FileName, file, "", viewer));
  ParseFrameSetDocument(viewer, SetId(1), TFrameSourceKind::FileName, nullptr, "", file);
  ASSERT_EQ(scripts.size(), 1u);
  // The file has bare LFs, yet the script arrives with CRLFs, beginning with the line break right
  // after its opening tag.
  EXPECT_EQ(scripts[0], "\r\na\r\nb\r\n");
}

TEST_F(FrameSetFileTest, MissingFileRaisesFromBothEntryPoints) {
  const std::string missing = "c:\\missing.htm";
  // Both calls use the same viewer, so the second also shows that the first failure did not leave
  // it blocked.
  EXPECT_THROW(IsFrameSetDocument(TFrameSourceKind::FileName, missing, "", viewer), EfvLoadError);
  EXPECT_THROW(ParseFrameSetDocument(viewer, SetId(1), TFrameSourceKind::FileName, nullptr, "", missing),
               EfvLoadError);
  // The shared state is free again.
  EXPECT_FALSE(SharedParserContext().Parsing);
  EXPECT_TRUE(IsSet("<frameset>"));
}

}  // namespace
