// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// import-bench: the two import paths with large files, each against a reference run in the
// same session. Prints figures; asserts nothing.
//
//   import-bench [runs]    (default 5 runs of each, interleaved)
//
// 1. The main text of a 5 MB Word document: doc-text (this program's reader) against antiword,
//    wall time and peak resident memory of each process. The document is made once with
//    LibreOffice from generated text and kept in the build folder.
// 2. A 900 kB text file (about what the organizer holds) from Browse to the shown composer, and
//    one keystroke there (the split warning runs on every change), against the same bytes in a
//    bare QPlainTextEdit; once with CR LF line ends and once with LF. The file is UTF-8; a
//    Windows-1252 file of the same size is loaded too, and the UTF-8 load's time against it is
//    printed (target at most 1.1).
// 3. Organizer text: a 40,000-character body of which 10 % lie outside Windows-1252 encoded as
//    the split warning does on every keystroke (first time, and again with the transliterations
//    known), and a keystroke at the end of that body in the composer (target at most 2 ms).
// 4. Long lines through Browse: the window's longest stall (the Browse click to the composer
//    shown, or one keystroke at the end of the body), for lines the composer refuses and for
//    the longest it takes (target at most 50 ms).
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "base/Cp1252.h"
#include "base/Utf8.h"
#include "import/TextFile.h"
#include "link/OrganizerText.h"

namespace {

struct Run {
  double ms = 0;
  long peakKb = 0;
  std::string out;  // first line of standard output, when captured
};

bool Exists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && st.st_size > 0;
}

long FileSize(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : 0;
}

// Runs argv with standard output to a pipe (captured) or /dev/null; false on a non-zero exit.
bool RunProcess(const std::vector<std::string>& argv, bool capture, Run& run) {
  int out[2];
  if (pipe(out) != 0) {
    return false;
  }
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    if (capture) {
      dup2(out[1], STDOUT_FILENO);
    } else {
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, STDOUT_FILENO);
    }
    close(out[0]);
    close(out[1]);
    std::vector<char*> args;
    for (const std::string& a : argv) {
      args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(out[1]);
  std::string output;
  char buffer[4096];
  for (ssize_t got; (got = read(out[0], buffer, sizeof buffer)) > 0;) {
    output.append(buffer, static_cast<std::size_t>(got));
  }
  close(out[0]);
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  run.ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  run.peakKb = usage.ru_maxrss;
  run.out = output.substr(0, output.find('\n'));
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Deterministic prose: words from a small list, sentences, paragraphs; some Latin-1 and
// Windows-1252 punctuation so that the document is not pure ASCII.
std::string GeneratedText(std::size_t bytes, const char* lineEnd) {
  static const char* const words[] = {"memo",         "organizer",
                                      "category",     "serial",
                                      "port",         "title",
                                      "body",         "caf\xC3\xA9",
                                      "record",       "session",
                                      "transfer",     "line",
                                      "device",       "import",
                                      "word",         "document",
                                      "page",         "paragraph",
                                      "table",        "field",
                                      "result",       "text",
                                      "split",        "part",
                                      "\xE2\x80\x93", "r\xC3\xA9sum\xC3\xA9",
                                      "note",         "list",
                                      "send",         "browse",
                                      "clear",        "fetch"};
  std::string text;
  text.reserve(bytes + 200);
  uint32_t seed = 12345;
  std::size_t line = 0;
  while (text.size() < bytes) {
    seed = seed * 1103515245u + 12345u;
    text += words[(seed >> 16) % (sizeof words / sizeof *words)];
    line += 1;
    if (line % 12 == 0) {
      text += ".";
      text += lineEnd;
    } else {
      text += ' ';
    }
  }
  return text;
}

// The same prose with its non-ASCII words in Windows-1252 bytes, cut to the same size.
std::string AsCp1252(const std::string& utf8, std::size_t bytes) {
  std::string text = orlisk::EncodeCp1252(orlisk::DecodeTextFile(utf8).text);
  while (text.size() < bytes) {
    text += text.substr(0, bytes - text.size());
  }
  text.resize(bytes);
  return text;
}

// A word outside Windows-1252, new each time as far as chance goes: a symbol between words, or
// 3 to 7 Cyrillic or Greek letters, or 2 Han characters.
std::u16string ForeignWord(uint32_t& seed) {
  static const char16_t symbols[] = {u'\u2192', u'\u2212', u'\u2713', u'\u2264',
                                     u'\u2260', u'\u221E', u'\u263A', u'\u2605'};
  seed = seed * 1103515245u + 12345u;
  const uint32_t pick = (seed >> 16) % 8;
  std::u16string word;
  if (pick < 4) {
    word.push_back(symbols[(seed >> 8) % 8]);
  } else if (pick == 7) {
    for (int k = 0; k < 2; ++k) {
      seed = seed * 1103515245u + 12345u;
      word.push_back(static_cast<char16_t>(0x4E00 + (seed >> 16) % 0x1000));
    }
  } else {
    const char16_t first = pick % 2 == 0 ? u'\u0430' : u'\u03B1';  // а or α
    for (uint32_t k = 0, n = 3 + (seed >> 12) % 5; k < n; ++k) {
      seed = seed * 1103515245u + 12345u;
      word.push_back(static_cast<char16_t>(first + (seed >> 16) % 24));
    }
  }
  return word;
}

// About 40,000 characters of prose in which every tenth character lies outside Windows-1252.
std::u16string MixedBody(std::size_t characters, uint32_t seed) {
  static const char16_t* const plain[] = {
      u"memo", u"organizer",        u"caf\u00E9", u"Gr\u00FC\u00DFe",
      u"line", u"r\u00E9sum\u00E9", u"page",      u"send"};
  std::u16string text;
  std::size_t outside = 0;
  while (text.size() < characters) {
    seed = seed * 1103515245u + 12345u;
    // Plain words until the outside share drops under a tenth, then one from elsewhere.
    const bool other = outside * 10 < text.size();
    const std::u16string word = other ? ForeignWord(seed) : plain[(seed >> 16) % 8];
    outside += other ? word.size() : 0;
    text += word;
    text += (seed >> 8) % 13 == 0 ? u"\r\n" : u" ";
  }
  return text;
}

double MsOf(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  return static_cast<bool>(out);
}

// The 5 MB document, made with LibreOffice when it is not there yet.
bool EnsureDocument(const std::string& folder, const std::string& doc) {
  if (Exists(doc)) {
    return true;
  }
  std::printf("making %s with LibreOffice (once)...\n", doc.c_str());
  std::fflush(stdout);
  const std::string text = folder + "/import-bench-5mb.txt";
  // LibreOffice keeps text as UTF-16: 2.5 million characters make about 5 MB.
  if (!WriteFile(text, GeneratedText(2'500'000, "\n"))) {
    return false;
  }
  Run run;
  const bool ok = RunProcess(
      {"soffice", "--headless", "-env:UserInstallation=file://" + folder + "/lo-profile",
       "--infilter=Text (encoded):UTF8,LF,,", "--convert-to", "doc", "--outdir", folder, text},
      false, run);
  std::remove(text.c_str());
  return ok && Exists(doc);
}

}  // namespace

int main(int argc, char* argv[]) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const std::string folder = IMPORT_BENCH_DATA;
  mkdir(folder.c_str(), 0755);
  // composer-load lays the window out and paints it offscreen unless told otherwise, so the
  // figures need no display and no window manager's timing.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // The window composer-load opens keeps its settings in the bench's folder, not the user's.
  setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);

  // 1. Word reader against antiword.
  const std::string doc = folder + "/import-bench-5mb.doc";
  if (!EnsureDocument(folder, doc)) {
    std::fputs("import-bench: could not make the document (is soffice installed?)\n", stderr);
    return 1;
  }
  std::vector<double> oursMs, antiwordMs, oursKb, antiwordKb;
  for (int i = 0; i < runs; ++i) {
    Run ours, antiword;
    if (!RunProcess({DOC_TEXT_PATH, doc}, false, ours) ||
        !RunProcess({"antiword", "-m", "UTF-8.txt", "-w", "0", doc}, false, antiword)) {
      std::fputs("import-bench: doc-text or antiword failed (is antiword installed?)\n", stderr);
      return 1;
    }
    oursMs.push_back(ours.ms);
    antiwordMs.push_back(antiword.ms);
    oursKb.push_back(static_cast<double>(ours.peakKb));
    antiwordKb.push_back(static_cast<double>(antiword.peakKb));
  }
  std::printf("\nMain text of a %.1f MB Word document, median of %d runs:\n",
              static_cast<double>(FileSize(doc)) / 1e6, runs);
  std::printf("| Reader | Time | Peak memory |\n|---|---|---|\n");
  std::printf("| doc-text | %.1f ms | %.1f MB |\n", Median(oursMs), Median(oursKb) / 1024);
  std::printf("| antiword | %.1f ms | %.1f MB |\n", Median(antiwordMs), Median(antiwordKb) / 1024);
  std::printf("time ratio doc-text/antiword: %.2f (target below 1)\n",
              Median(oursMs) / Median(antiwordMs));

  // 2. A 900 kB text file into the composer.
  std::printf("\n900 kB text file from Browse to the shown composer, median of %d runs:\n", runs);
  std::printf(
      "| File | Orlisk load | Bare edit load | Ratio | Orlisk keystroke | Bare keystroke | "
      "Orlisk peak | Bare peak |\n|---|---|---|---|---|---|---|---|\n");
  double utf8Load = 0;
  double cp1252Load = 0;
  auto loadRow = [&](const std::string& label, const std::string& text, std::size_t references) {
    std::vector<double> load[2], key[2], peak[2];
    for (int i = 0; i < runs; ++i) {
      for (std::size_t k = 0; k < references; ++k) {
        Run run;
        if (!RunProcess({COMPOSER_LOAD_PATH, k == 0 ? "orlisk" : "plain", text}, true, run)) {
          std::fputs("import-bench: composer-load failed\n", stderr);
          return false;
        }
        double l = 0, s = 0;
        long p = 0;
        if (std::sscanf(run.out.c_str(), "%lf %lf %ld", &l, &s, &p) != 3) {
          return false;
        }
        load[k].push_back(l);
        key[k].push_back(s);
        peak[k].push_back(static_cast<double>(p));
      }
    }
    if (references == 1) {
      std::printf("| %s | %.1f ms | | | %.2f ms | | %.0f MB | |\n", label.c_str(), Median(load[0]),
                  Median(key[0]), Median(peak[0]) / 1024);
      return true;
    }
    std::printf("| %s | %.0f ms | %.0f ms | %.2f | %.1f ms | %.1f ms | %.0f MB | %.0f MB |\n",
                label.c_str(), Median(load[0]), Median(load[1]), Median(load[0]) / Median(load[1]),
                Median(key[0]), Median(key[1]), Median(peak[0]) / 1024, Median(peak[1]) / 1024);
    if (label == "UTF-8, CR LF") {
      utf8Load = Median(load[0]);
    } else if (label == "Windows-1252, CR LF") {
      cp1252Load = Median(load[0]);
    }
    return true;
  };
  for (const char* ending : {"\r\n", "\n"}) {
    const std::string name = ending[0] == '\r' ? "crlf" : "lf";
    const std::string text = folder + "/import-bench-900k-" + name + ".txt";
    if (!Exists(text) && !WriteFile(text, GeneratedText(900'000, ending))) {
      return 1;
    }
    if (!loadRow(name == "crlf" ? "UTF-8, CR LF" : "UTF-8, LF", text, 2)) {
      return 1;
    }
  }
  const std::string cp1252 = folder + "/import-bench-900k-cp1252.txt";
  if (!Exists(cp1252) && !WriteFile(cp1252, AsCp1252(GeneratedText(900'000, "\r\n"), 900'000))) {
    return 1;
  }
  if (!loadRow("Windows-1252, CR LF", cp1252, 2)) {
    return 1;
  }
  std::printf("load time ratio UTF-8/Windows-1252: %.2f (target at most 1.1)\n",
              utf8Load / cp1252Load);

  // 3. Organizer text.
  // ICU reads a script's rules the first time it meets the script (Han's take the longest):
  // once for the program's run, so one character of each script comes first, none of them in
  // the body (its Greek stops at U+03C8, its Han at U+5DFF, its symbols are others), so the
  // body's first encoding meets a made transliterator and nothing of its own already known,
  // as a body pasted into a fresh program does.
  const double rules =
      MsOf([] { (void)orlisk::SummarizeOrganizerText(u"\u0436 \u03C9 \u9F8D \u21D2"); });
  const std::u16string body = MixedBody(40'000, 4711);
  std::size_t length = 0;
  const double first = MsOf([&] { length = orlisk::SummarizeOrganizerText(body).length; });
  std::vector<double> again;
  for (int i = 0; i < 20 * runs; ++i) {
    again.push_back(MsOf([&] { length = orlisk::SummarizeOrganizerText(body).length; }));
  }
  const orlisk::TextChanges changes = orlisk::EncodeOrganizerText(body).changes;
  std::printf(
      "\nOrganizer text of a %zu-unit body, %zu characters (%.1f %%) outside Windows-1252, "
      "%zu organizer bytes:\n",
      body.size(), changes.count,
      100.0 * static_cast<double>(changes.count) / static_cast<double>(body.size()), length);
  std::printf("| Encoding | Time |\n|---|---|\n");
  std::printf(
      "| ICU's rules, once a run of the program (one character of each script) | %.1f ms |\n",
      rules);
  std::printf("| first time, every word new (a pasted or imported body) | %.2f ms |\n", first);
  std::printf("| again, median of %zu (each keystroke) | %.3f ms |\n", again.size(), Median(again));
  const std::string mixed = folder + "/import-bench-40k-mixed.txt";
  if (!WriteFile(mixed, orlisk::ToUtf8(body))) {
    return 1;
  }
  std::printf("\nThat body as a UTF-8 file through Browse, median of %d runs:\n", runs);
  std::printf(
      "| File | Orlisk load | Bare edit load | Ratio | Orlisk keystroke | Bare keystroke | "
      "Orlisk peak | Bare peak |\n|---|---|---|---|---|---|---|---|\n");
  if (!loadRow("40,000 characters, 10 % outside", mixed, 1)) {
    return 1;
  }

  // 4. Long lines.
  std::printf("\nLong lines through Browse, median of %d runs:\n", runs);
  std::printf("| File | Browse | Keystroke | Longest stall | Peak |\n|---|---|---|---|---|\n");
  // The files are written first, and none of their bytes is kept: composer-load starts with
  // the resident memory of the bench at the fork in its peak.
  const auto bytesOf = [](const std::string& name) {
    if (name != "lines-16k") {
      return std::string(name == "line-16k"    ? 16'384
                         : name == "line-100k" ? 100'000
                         : name == "line-1mb"  ? 1'000'000
                         : name == "line-10mb" ? 10'000'000
                                               : 50'000'000,
                         'x');
    }
    // 917,504 characters: a first line of 5,447, then 57 of 16,000 with blanks between the
    // words, the keystroke going at the end of the last.
    std::string line;
    while (line.size() < 16'000) {
      line += "memo organizer line page send word text ";
    }
    line.resize(16'000);
    std::string pieces = line.substr(0, 5'447);
    for (int k = 0; k < 57; ++k) {
      pieces += "\n" + line;
    }
    return pieces;
  };
  const struct {
    const char* label;
    const char* name;
  } longLines[] = {
      {"a line of 100,000 characters without a blank", "line-100k"},
      {"a 1 MB line without a blank", "line-1mb"},
      {"a 10 MB line without a blank", "line-10mb"},
      {"a 50 MB line without a blank", "line-50mb"},
      {"a line of 16,384 characters without a blank", "line-16k"},
      {"917,504 characters in lines of 16,000, with blanks", "lines-16k"},
  };
  for (const auto& row : longLines) {
    const std::string text = folder + "/import-bench-" + row.name + ".txt";
    if (!Exists(text) && !WriteFile(text, bytesOf(row.name))) {
      return 1;
    }
  }
  for (const auto& row : longLines) {
    const std::string text = folder + "/import-bench-" + row.name + ".txt";
    std::vector<double> load, key, stall, peak;
    bool refused = false;
    for (int i = 0; i < runs; ++i) {
      Run run;
      if (!RunProcess({COMPOSER_LOAD_PATH, "orlisk", text}, true, run)) {
        std::fputs("import-bench: composer-load failed\n", stderr);
        return 1;
      }
      double l = 0, k = 0;
      long p = 0;
      char keyText[32] = {};
      if (std::sscanf(run.out.c_str(), "%lf %31s %ld", &l, keyText, &p) != 3) {
        return 1;
      }
      refused = std::string(keyText) == "refused";
      k = refused ? 0 : std::atof(keyText);
      load.push_back(l);
      key.push_back(k);
      stall.push_back(std::max(l, k));
      peak.push_back(static_cast<double>(p));
    }
    if (refused) {
      std::printf("| %s | %.1f ms (refused) | | %.1f ms | %.0f MB |\n", row.label, Median(load),
                  Median(stall), Median(peak) / 1024);
    } else {
      std::printf("| %s | %.1f ms | %.1f ms | %.1f ms | %.0f MB |\n", row.label, Median(load),
                  Median(key), Median(stall), Median(peak) / 1024);
    }
  }
  return 0;
}
