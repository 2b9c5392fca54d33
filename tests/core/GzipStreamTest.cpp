#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "core/gzstreambuf.h"
#include "core/igzstream.h"

namespace {

// Each test writes its own files, since CTest runs the tests of this binary in parallel.
std::string TempPath(const std::string& name) {
  return (std::filesystem::path(testing::TempDir()) / ("kelvor_gzip_" + name)).string();
}

void WritePlain(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  ASSERT_TRUE(out.good());
}

void WriteCompressed(const std::string& path, const std::string& text) {
  gzFile file = gzopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(gzwrite(file, text.data(), static_cast<unsigned>(text.size())), static_cast<int>(text.size()));
  ASSERT_EQ(gzclose(file), Z_OK);
}

// True when the file starts with the gzip magic bytes, so a test can not pass on a plain file.
bool IsGzipFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const int first = in.get();
  const int second = in.get();
  return first == 0x1f && second == 0x8b;
}

std::vector<std::string> ReadLines(const std::string& path) {
  igzstream in(path);
  EXPECT_TRUE(in.good()) << path;
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  EXPECT_TRUE(in.eof());
  return lines;
}

// Lines of different lengths, some longer than one refill, so that lines cross refill borders.
std::string SampleText(std::vector<std::string>& lines) {
  std::string text;
  for (int i = 0; i < 40; ++i) {
    std::string line = "line " + std::to_string(i) + ": ";
    line += std::string(static_cast<std::size_t>((i * 37) % 450), static_cast<char>('a' + i % 26));
    lines.push_back(line);
    text += line + "\n";
  }
  return text;
}

TEST(GzipStream, CompressedAndPlainFilesReadTheSameLines) {
  std::vector<std::string> expected;
  const std::string text = SampleText(expected);
  const std::string plain = TempPath("lines.txt");
  const std::string compressed = TempPath("lines.txt.gz");
  WritePlain(plain, text);
  WriteCompressed(compressed, text);
  ASSERT_TRUE(IsGzipFile(compressed));
  ASSERT_FALSE(IsGzipFile(plain));

  EXPECT_EQ(ReadLines(plain), expected);
  EXPECT_EQ(ReadLines(compressed), expected);
  std::remove(plain.c_str());
  std::remove(compressed.c_str());
}

TEST(GzipStream, RefillsBlocksOf299CharactersAndKeepsFourForPutback) {
  std::string text;
  for (int i = 0; i < 1000; ++i) text += static_cast<char>('!' + i % 90);
  struct Case {
    const char* name;
    bool compressed;
  };
  const Case cases[] = {{"refill.txt", false}, {"refill.txt.gz", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = TempPath(c.name);
    if (c.compressed) {
      WriteCompressed(path, text);
    } else {
      WritePlain(path, text);
    }
    gzstreambuf buffer;
    ASSERT_TRUE(buffer.Open(path.c_str(), std::ios::in));

    // A refill happens exactly when no character is left in the get area.
    std::vector<std::streamsize> refills;
    std::string read;
    while (true) {
      const bool refill = buffer.in_avail() == 0;
      const auto c1 = buffer.sgetc();
      if (c1 == std::char_traits<char>::eof()) break;
      if (refill) refills.push_back(buffer.in_avail());
      if (read.size() == 598) {
        // Just after the third refill (nothing of it consumed yet): the four characters before
        // the read position are still there, a fifth is not.
        for (int k = 1; k <= 4; ++k) {
          ASSERT_EQ(buffer.sungetc(), static_cast<unsigned char>(text[598 - k])) << k;
        }
        EXPECT_EQ(buffer.sungetc(), std::char_traits<char>::eof());
        for (int k = 0; k < 4; ++k) buffer.sbumpc();
      }
      read += static_cast<char>(buffer.sbumpc());
    }
    EXPECT_EQ(refills, (std::vector<std::streamsize>{299, 299, 299, 103}));
    EXPECT_EQ(read, text);
    EXPECT_TRUE(buffer.Close());
    std::remove(path.c_str());
  }
}

// A file that decompresses to more than the read limit ends at the limit, says so, and never
// delivers a character beyond it; a file of exactly the limit reads whole. The bomb is a
// megabyte of one character, which gzip shrinks a thousandfold.
TEST(GzipStream, ReadingEndsAtTheDecompressedLimit) {
  constexpr std::uint64_t kLimit = 64 * 1024;
  struct Case {
    const char* name;
    std::size_t size;  // characters in the file
    bool compressed;
    bool reached;
  };
  const Case cases[] = {
      {"bomb.gz", 1024 * 1024, true, true},    {"exact.gz", kLimit, true, false},
      {"one_more.gz", kLimit + 1, true, true}, {"plain_over.txt", kLimit + 300, false, true},
      {"small.gz", 1000, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = TempPath(c.name);
    const std::string text(c.size, 'x');
    if (c.compressed) {
      WriteCompressed(path, text);
      ASSERT_TRUE(IsGzipFile(path));
    } else {
      WritePlain(path, text);
    }
    if (c.size > 500000) {
      EXPECT_LT(std::filesystem::file_size(path), c.size / 100) << "a real bomb";
    }
    igzstream in(path, kLimit);
    ASSERT_TRUE(in.good());
    std::string read;
    for (int ch = in.get(); ch != std::char_traits<char>::eof(); ch = in.get()) read += static_cast<char>(ch);
    EXPECT_EQ(in.LimitReached(), c.reached);
    EXPECT_LE(read.size(), kLimit);
    if (!c.reached) {
      EXPECT_EQ(read, text);
    }
    std::remove(path.c_str());
  }
  // Without a limit given, the text-file limit holds.
  const std::string path = TempPath("default.gz");
  WriteCompressed(path, "short");
  igzstream in(path);
  std::string word;
  in >> word;
  EXPECT_EQ(word, "short");
  EXPECT_FALSE(in.LimitReached());
  std::remove(path.c_str());
}

TEST(GzipStream, MissingFileLeavesTheStreamFailedWithoutException) {
  const std::string path = TempPath("does_not_exist.gz");
  std::remove(path.c_str());
  igzstream in(path);
  EXPECT_TRUE(in.fail());
  EXPECT_FALSE(in.bad());
  std::string line;
  EXPECT_FALSE(std::getline(in, line));
  EXPECT_TRUE(line.empty());
}

TEST(GzipStream, EmptyFileEndsAtOnce) {
  const std::string path = TempPath("empty.txt");
  WritePlain(path, "");
  igzstream in(path);
  EXPECT_TRUE(in.good());
  EXPECT_EQ(in.get(), std::char_traits<char>::eof());
  EXPECT_TRUE(in.eof());
  std::remove(path.c_str());
}

TEST(GzipStream, BufferRefusesASecondOpenAndAmbiguousModes) {
  const std::string first = TempPath("first.txt");
  const std::string second = TempPath("second.txt");
  WritePlain(first, "first");
  WritePlain(second, "second");
  gzstreambuf buffer;
  EXPECT_FALSE(buffer.Open(first.c_str(), std::ios::in | std::ios::out));
  EXPECT_FALSE(buffer.Open(first.c_str(), std::ios::binary));
  EXPECT_FALSE(buffer.IsOpen());
  EXPECT_FALSE(buffer.Close());  // nothing to close

  ASSERT_TRUE(buffer.Open(first.c_str(), std::ios::in));
  EXPECT_FALSE(buffer.Open(second.c_str(), std::ios::in));
  std::istream in(&buffer);
  std::string word;
  in >> word;
  EXPECT_EQ(word, "first");  // still the first file
  std::remove(first.c_str());
  std::remove(second.c_str());
}

TEST(GzipStream, WritePathCompressesWhatTheStreamReadsBack) {
  const std::string path = TempPath("written.gz");
  std::string text;
  for (int i = 0; i < 1000; ++i) text += static_cast<char>('A' + i % 26);  // several put areas
  {
    gzstreambuf buffer;
    ASSERT_TRUE(buffer.Open(path.c_str(), std::ios::out));
    std::ostream out(&buffer);
    out << text << std::flush;
    EXPECT_TRUE(out.good());
    std::istream cannotRead(&buffer);
    EXPECT_EQ(cannotRead.get(), std::char_traits<char>::eof());  // no input on an output buffer
    EXPECT_TRUE(buffer.Close());
  }
  ASSERT_TRUE(IsGzipFile(path));
  igzstream in(path);
  std::string read;
  ASSERT_TRUE(std::getline(in, read));
  EXPECT_EQ(read, text);

  // The destructor writes what is still pending before it closes the file.
  {
    gzstreambuf buffer;
    ASSERT_TRUE(buffer.Open(path.c_str(), std::ios::out));
    std::ostream out(&buffer);
    out << "pending";
  }
  igzstream again(path);
  ASSERT_TRUE(std::getline(again, read));
  EXPECT_EQ(read, "pending");
  std::remove(path.c_str());
}

}  // namespace
