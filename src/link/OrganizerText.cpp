// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "link/OrganizerText.h"

#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/uniset.h>
#include <unicode/unistr.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/Cp1252.h"
#include "base/Utf8.h"

namespace orlisk {
namespace {

// The characters of 0x80-0x9F, taken from the codec so that both agree on every code.
std::array<char16_t, 32> HighCodes() {
  std::string bytes;
  for (int b = 0x80; b <= 0x9F; ++b) {
    bytes.push_back(static_cast<char>(b));
  }
  const std::u16string text = DecodeCp1252(bytes);
  std::array<char16_t, 32> codes{};
  for (std::size_t i = 0; i < codes.size() && i < text.size(); ++i) {
    codes[i] = text[i];
  }
  return codes;
}

// KeptByte for characters past Latin-1, apart so that the common case stays small.
int HighKeptByte(char32_t c) {
  // The byte of each character of the basic plane, 0 where it has none (no character from
  // 0x80 up takes byte 0); the first code wins, as a search in code order would.
  static const std::array<unsigned char, 0x10000> bytes = [] {
    const std::array<char16_t, 32> high = HighCodes();
    std::array<unsigned char, 0x10000> table{};
    for (std::size_t i = high.size(); i-- > 0;) {
      if (high[i] >= 0x80) {
        table[high[i]] = static_cast<unsigned char>(0x80 + i);
      }
    }
    return table;
  }();
  if (c > 0xFFFF || bytes[c] == 0) {
    return -1;
  }
  return bytes[c];
}

// A control character other than tab, LF and CR: the organizer shows nothing for it, and a NUL
// would end its text there, so it goes as ControlByte and counts as changed.
inline bool IsControl(char32_t c) {
  return c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r';
}
constexpr char ControlByte = '?';

// The line and paragraph separators are line breaks, and the organizer's memos end a line with
// CR LF; a line break is no change.
inline bool IsLineBreak(char32_t c) {
  return c == 0x2028 || c == 0x2029;
}
constexpr std::string_view LineBreak = "\r\n";

// The byte of a character the organizer holds as it is, or -1. The soft hyphen has a code but
// is invisible, so it is dropped like the other invisible characters.
inline int KeptByte(char32_t c) {
  if (c < 0x80) {
    return IsControl(c) ? -1 : static_cast<int>(c);
  }
  if (c >= 0xA0 && c <= 0xFF && c != 0xAD) {
    return static_cast<int>(c);
  }
  return HighKeptByte(c);
}

// A character whose bytes need no transliterator: a kept one, a control or a line break.
inline bool ByItself(char32_t c) {
  return KeptByte(c) >= 0 || IsControl(c) || IsLineBreak(c);
}

bool IsHighSurrogate(char16_t c) {
  return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char16_t c) {
  return c >= 0xDC00 && c <= 0xDFFF;
}

// The code point at text[i] and how many units it takes; a lone surrogate is itself.
inline char32_t CodePointAt(std::u16string_view text, std::size_t i, std::size_t& units) {
  const char16_t c = text[i];
  if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
    units = 2;
    return 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
  }
  units = 1;
  return c;
}

// The ICU rule: first compatibility forms ("①" -> "1", full-width letters), invisible characters
// out, Russian by BGN ("Щука" -> "Shchuka"; ICU's general Cyrillic rule would give "Ŝuka"), every
// script into Latin, then Latin letters and symbols Windows-1252 lacks into ASCII, and what is
// left with marks into its bare letter. The filters keep Windows-1252 letters that the Latin
// rule produced ("ё" -> "ë").
constexpr const char16_t* KeptSet =
    u"[\\u0000-\\u007F\\u00A0-\\u00AC\\u00AE-\\u00FF\\u0081\\u008D\\u008F\\u0090\\u009D"
    u"\\u20AC\\u201A\\u0192\\u201E\\u2026\\u2020\\u2021\\u02C6\\u2030\\u0160\\u2039\\u0152"
    u"\\u017D\\u2018\\u2019\\u201C\\u201D\\u2022\\u2013\\u2014\\u02DC\\u2122\\u0161\\u203A"
    u"\\u0153\\u017E\\u0178]";

icu::UnicodeString NotKeptSet() {
  const icu::UnicodeString kept(KeptSet);
  return "[^" + kept.tempSubString(1, kept.length() - 2) + "]";
}

// What the rule does to Latin letters: the part after the scripts are in Latin.
icu::UnicodeString LatinRuleId() {
  const icu::UnicodeString notKept = NotKeptSet();
  return notKept + " Latin-ASCII; " + notKept + " NFD; [:Mn:] Remove; NFC";
}

// The rule's steps, in order; RunRule applies them one by one and passes over a step that
// would change nothing in the text at hand.
icu::UnicodeString RuleStep(std::size_t step) {
  switch (step) {
    case 0:
      return "NFKC";
    case 1:
      return "[:Default_Ignorable_Code_Point:] Remove";
    case 2:
      return "Russian-Latin/BGN";
    case 3:
      return "Any-Latin";
    default:
      return LatinRuleId();
  }
}
constexpr std::size_t RuleSteps = 5;

// The rule over a run. Most runs need few of its steps: a step passed over is one that cannot
// change the text (its characters are already in that normal form, or none of them is one the
// step transforms), so the result is the whole rule's.
class RunRule {
 public:
  RunRule() {
    for (std::size_t i = 0; i < RuleSteps; ++i) {
      UErrorCode status = U_ZERO_ERROR;
      steps_[i].reset(icu::Transliterator::createInstance(RuleStep(i), UTRANS_FORWARD, status));
      if (U_FAILURE(status)) {
        steps_[i].reset();
      }
    }
    UErrorCode status = U_ZERO_ERROR;
    nfkc_ = icu::Normalizer2::getNFKCInstance(status);
    nfc_ = icu::Normalizer2::getNFCInstance(status);
    ignorable_.applyPattern(u"[:Default_Ignorable_Code_Point:]", status);
    kept_.applyPattern(KeptSet, status);
    ready_ = U_SUCCESS(status);
    for (const auto& step : steps_) {
      ready_ = ready_ && step != nullptr;
    }
    if (ready_) {
      russian_ = dynamic_cast<const icu::UnicodeSet*>(steps_[2]->getFilter());
    }
  }

  bool Ready() const { return ready_; }

  void Apply(icu::UnicodeString& text) const {
    UErrorCode status = U_ZERO_ERROR;
    if (!nfkc_->isNormalized(text, status) || U_FAILURE(status)) {
      steps_[0]->transliterate(text);
    }
    if (ignorable_.containsSome(text)) {
      steps_[1]->transliterate(text);
    }
    if (russian_ == nullptr || russian_->containsSome(text)) {
      steps_[2]->transliterate(text);
    }
    if (!LatinScript(text)) {
      steps_[3]->transliterate(text);
    }
    status = U_ZERO_ERROR;
    if (!kept_.containsAll(text) || !nfc_->isNormalized(text, status) || U_FAILURE(status)) {
      steps_[4]->transliterate(text);
    }
  }

  // The last step alone: what it makes of Latin letters with marks.
  void ApplyLatin(icu::UnicodeString& text) const { steps_[4]->transliterate(text); }

 private:
  // Text that the step into Latin leaves as it is: nothing in it of another script.
  static bool LatinScript(const icu::UnicodeString& text) {
    for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
      UErrorCode status = U_ZERO_ERROR;
      const UScriptCode script = uscript_getScript(text.char32At(i), &status);
      if (U_FAILURE(status) ||
          (script != USCRIPT_LATIN && script != USCRIPT_COMMON && script != USCRIPT_INHERITED)) {
        return false;
      }
    }
    return true;
  }

  std::array<std::unique_ptr<icu::Transliterator>, RuleSteps> steps_;
  const icu::Normalizer2* nfkc_ = nullptr;
  const icu::Normalizer2* nfc_ = nullptr;
  icu::UnicodeSet ignorable_;
  icu::UnicodeSet kept_;
  const icu::UnicodeSet* russian_ = nullptr;  // the characters the Russian step looks at
  bool ready_ = false;
};

// Han characters read one at a time. ICU's Han rule puts a space between two ideographs and then
// gives each its reading by a rule of its own, which it finds by trying its readings one after
// another (some 10 microseconds a character). Where a character's rule looks at no neighbour, its
// form in a run of such characters is its own form, so the readings are taken from the rule's
// text once, put through the rule's Latin step, and looked up. A character that any rule with a
// context names is left to ICU.
class HanReadings {
 public:
  // The form of c after the whole rule, or nullptr where ICU must be asked.
  const icu::UnicodeString* Form(char32_t c, const RunRule& rule) {
    if (!loaded_) {
      Load(rule);
    }
    const auto found =
        std::lower_bound(readings_.begin(), readings_.end(), c,
                         [](const auto& entry, char32_t v) { return entry.first < v; });
    if (found == readings_.end() || found->first != c) {
      return nullptr;
    }
    return &texts_[found->second];
  }

  // A character that becomes itself and nothing else, whatever stands beside it: an ideograph
  // (a letter, so a space comes between two of them) that no normalization touches.
  static bool Alone(char32_t c) {
    static const icu::Normalizer2* nfkc = [] {
      UErrorCode status = U_ZERO_ERROR;
      const icu::Normalizer2* n = icu::Normalizer2::getNFKCInstance(status);
      return U_SUCCESS(status) ? n : nullptr;
    }();
    UErrorCode status = U_ZERO_ERROR;
    return nfkc != nullptr && u_charType(static_cast<UChar32>(c)) == U_OTHER_LETTER &&
           u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_IDEOGRAPHIC) &&
           uscript_getScript(static_cast<UChar32>(c), &status) == USCRIPT_HAN &&
           U_SUCCESS(status) && nfkc->isInert(static_cast<UChar32>(c));
  }

 private:
  void Load(const RunRule& rule) {
    loaded_ = true;
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::Transliterator> han(
        icu::Transliterator::createInstance("Han-Latin", UTRANS_FORWARD, status));
    if (U_FAILURE(status)) {
      return;
    }
    icu::UnicodeString rules;
    han->toRules(rules, false);
    // Lines of the form "[characters] > reading;" look at nothing else; in order, the first
    // rule that holds a character is the one ICU applies.
    icu::UnicodeSet named;  // characters named by any other kind of rule
    std::vector<std::pair<char32_t, uint16_t>> readings;
    for (int32_t start = 0; start < rules.length();) {
      int32_t end = rules.indexOf(u'\n', start);
      if (end < 0) {
        end = rules.length();
      }
      const icu::UnicodeString line = rules.tempSubStringBetween(start, end);
      start = end + 1;
      const int32_t arrow = line.indexOf(u"] > ");
      icu::UnicodeSet set;
      UErrorCode lineStatus = U_ZERO_ERROR;
      if (line.startsWith(u"[") && arrow > 0 && line.endsWith(u";") && line.indexOf(u'{') < 0 &&
          line.indexOf(u'}') < 0) {
        set.applyPattern(line.tempSubStringBetween(0, arrow + 1), lineStatus);
      } else {
        lineStatus = U_ILLEGAL_ARGUMENT_ERROR;
      }
      const icu::UnicodeString reading = line.tempSubStringBetween(arrow + 4, line.length() - 1);
      bool plain = U_SUCCESS(lineStatus) && !reading.isEmpty() && set.getRangeCount() > 0 &&
                   !set.hasStrings() && texts_.size() < UINT16_MAX;
      for (int32_t i = 0; plain && i < reading.length(); ++i) {
        plain = u_isalpha(reading[i]) || u_getCombiningClass(reading[i]) > 0;
      }
      if (!plain) {
        for (int32_t i = 0; i < line.length(); i = line.moveIndex32(i, 1)) {
          named.add(line.char32At(i));
        }
        continue;
      }
      const auto index = static_cast<uint16_t>(texts_.size());
      icu::UnicodeString form = reading;
      rule.ApplyLatin(form);
      texts_.push_back(form);
      for (int32_t r = 0; r < set.getRangeCount(); ++r) {
        for (UChar32 c = set.getRangeStart(r); c <= set.getRangeEnd(r); ++c) {
          readings.emplace_back(static_cast<char32_t>(c), index);
        }
      }
    }
    // The first rule wins: a stable sort keeps the rules' order among a character's entries.
    std::stable_sort(readings.begin(), readings.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& entry : readings) {
      if ((readings_.empty() || readings_.back().first != entry.first) &&
          !named.contains(static_cast<UChar32>(entry.first)) && Alone(entry.first)) {
        readings_.push_back(entry);
      }
    }
  }

  bool loaded_ = false;
  std::vector<std::pair<char32_t, uint16_t>> readings_;  // sorted by character
  std::vector<icu::UnicodeString> texts_;                // readings after the rule's Latin step
};

// Looks runs up by view, without a copy of each.
struct RunHash {
  using is_transparent = void;
  std::size_t operator()(std::u16string_view run) const {
    return std::hash<std::u16string_view>{}(run);
  }
};

// Runs of characters the organizer lacks, turned into organizer bytes. A run's form depends on
// the run alone, so forms are kept for the next call: the composer encodes the whole body on
// every keystroke, and a transliteration costs microseconds where a byte costs nanoseconds.
class RunTransliterator {
 public:
  RunTransliterator() = default;

  // Hands the run's bytes to out.
  template <typename Out>
  void Bytes(std::u16string_view run, std::size_t characters, Out out) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (const auto found = forms_.find(run); found != forms_.end()) {
      out(std::string_view(found->second));
      return;
    }
    std::string bytes = Transliterate(run, characters);
    if (cachedUnits_ + run.size() > CacheUnits) {
      forms_.clear();
      cachedUnits_ = 0;
    }
    cachedUnits_ += run.size();
    out(std::string_view(forms_.emplace(std::u16string(run), std::move(bytes)).first->second));
  }

 private:
  // Bounds the kept forms: a text of any size keeps at most this many units of runs.
  static constexpr std::size_t CacheUnits = std::size_t{1} << 20;

  // A run of ideographs that each read alone, as their readings with a space between; or an
  // empty text where the run must go through the whole rule.
  icu::UnicodeString HanRun(std::u16string_view run) {
    icu::UnicodeString text;
    std::size_t units = 1;
    for (std::size_t i = 0; i < run.size(); i += units) {
      const char32_t c = CodePointAt(run, i, units);
      const icu::UnicodeString* form = HanReadings::Alone(c) ? han_.Form(c, rule_) : nullptr;
      if (form == nullptr) {
        return {};
      }
      if (i > 0) {
        text.append(u' ');
      }
      text.append(*form);
    }
    return text;
  }

  std::string Transliterate(std::u16string_view run, std::size_t characters) {
    if (!rule_.Ready()) {
      return std::string(characters, '?');  // without ICU's data every such character goes as '?'
    }
    icu::UnicodeString text = HanRun(run);
    if (text.isEmpty()) {
      text.setTo(run.data(), static_cast<int32_t>(run.size()));
      rule_.Apply(text);
    }
    std::string bytes;
    for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
      const UChar32 c = text.char32At(i);
      const int byte = KeptByte(static_cast<char32_t>(c));
      if (byte >= 0) {
        bytes.push_back(static_cast<char>(byte));
      } else if (!u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT)) {
        bytes.push_back('?');
      }
      if (bytes.size() > MaxBytesPerCharacter * characters) {
        return std::string(characters, '?');
      }
    }
    return bytes;
  }

  std::mutex mutex_;
  RunRule rule_;
  HanReadings han_;
  std::unordered_map<std::u16string, std::string, RunHash, std::equal_to<>> forms_;
  std::size_t cachedUnits_ = 0;
};

RunTransliterator& Transliterator() {
  static RunTransliterator transliterator;
  return transliterator;
}

// A run longer than this is cut (at a character's edge): the transliterator's cost grows with
// its input, and a text in a script without blanks would otherwise be one run.
constexpr std::size_t LongestRun = 512;

// The text's changes; anyChange also when nothing changes but a line break, which is no byte
// of its own either.
TextChanges FindChanges(std::u16string_view text, bool& anyChange, std::size_t& characters) {
  TextChanges changes;
  bool lineBreak = false;
  std::size_t units = 1;
  characters = 0;
  for (std::size_t i = 0; i < text.size(); i += units, ++characters) {
    const char32_t c = CodePointAt(text, i, units);
    if (KeptByte(c) >= 0) {
      continue;
    }
    if (IsLineBreak(c)) {
      lineBreak = true;
      continue;
    }
    ++changes.count;
    const char32_t shown =
        IsHighSurrogate(static_cast<char16_t>(c)) || IsLowSurrogate(static_cast<char16_t>(c))
            ? char32_t{0xFFFD}
            : c;
    if (changes.first.size() < ShownChanges && changes.first.find(shown) == std::u32string::npos) {
      changes.first.push_back(shown);
    }
  }
  anyChange = changes.count > 0 || lineBreak;
  return changes;
}

// Calls sink(bytes) with the organizer's bytes for text, in order.
template <typename Sink>
TextChanges Encode(std::u16string_view text, Sink emit) {
  bool anyChange = false;
  std::size_t characters = 0;
  TextChanges changes = FindChanges(text, anyChange, characters);
  // Composing can turn one character into several (U+0958 is two), so the bound is kept here,
  // over the text's own characters, as well as for each run.
  std::size_t budget = MaxBytesPerCharacter * characters;
  auto sink = [&](std::string_view bytes) {
    bytes = bytes.substr(0, budget);
    budget -= bytes.size();
    emit(bytes);
  };
  if (!anyChange) {
    // One byte a character, well inside the bound; handed on a buffer at a time.
    std::array<char, 4096> buffer;
    std::size_t filled = 0;
    for (const char16_t c : text) {
      buffer[filled++] = static_cast<char>(KeptByte(c));
      if (filled == buffer.size()) {
        emit(std::string_view(buffer.data(), filled));
        filled = 0;
      }
    }
    emit(std::string_view(buffer.data(), filled));
    return changes;
  }
  // A mark after a letter the organizer holds may make a letter it also holds ("e" and U+0301
  // are "é"); composing never changes what Windows-1252 holds by itself.
  std::u16string_view work = text;
  icu::UnicodeString composed;
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_SUCCESS(status) && text.size() <= static_cast<std::size_t>(INT32_MAX)) {
    const icu::UnicodeString alias(false, text.data(), static_cast<int32_t>(text.size()));
    if (nfc->spanQuickCheckYes(alias, status) < alias.length() && U_SUCCESS(status)) {
      composed = nfc->normalize(alias, status);
      if (U_SUCCESS(status)) {
        work =
            std::u16string_view(composed.getBuffer(), static_cast<std::size_t>(composed.length()));
      }
    }
  }
  // Bytes of kept characters go on a buffer at a time, each run's form between them.
  std::array<char, 4096> buffer;
  std::size_t filled = 0;
  std::size_t units = 1;
  const auto put = [&](char byte) {
    buffer[filled++] = byte;
    if (filled == buffer.size()) {
      sink(std::string_view(buffer.data(), filled));
      filled = 0;
    }
  };
  for (std::size_t i = 0; i < work.size();) {
    const char32_t c = CodePointAt(work, i, units);
    if (ByItself(c)) {
      const int byte = KeptByte(c);
      if (byte >= 0) {
        put(static_cast<char>(byte));
      } else if (IsControl(c)) {
        put(ControlByte);
      } else {
        for (const char b : LineBreak) {
          put(b);
        }
      }
      i += units;
      continue;
    }
    sink(std::string_view(buffer.data(), filled));
    filled = 0;
    const std::size_t start = i;
    std::size_t runCharacters = 0;
    while (i < work.size() && i - start < LongestRun) {
      const char32_t next = CodePointAt(work, i, units);
      if (ByItself(next)) {
        break;
      }
      i += units;
      ++runCharacters;
    }
    Transliterator().Bytes(work.substr(start, i - start), runCharacters, sink);
  }
  sink(std::string_view(buffer.data(), filled));
  return changes;
}

}  // namespace

OrganizerText EncodeOrganizerText(std::u16string_view text) {
  OrganizerText result;
  result.bytes.reserve(text.size());
  result.changes = Encode(text, [&](std::string_view bytes) { result.bytes += bytes; });
  return result;
}

OrganizerTextSummary SummarizeOrganizerText(std::u16string_view text) {
  OrganizerTextSummary summary;
  summary.changes = Encode(text, [&](std::string_view bytes) { summary.length += bytes.size(); });
  return summary;
}

TextChanges CombinedChanges(const TextChanges& first, const TextChanges& second) {
  TextChanges changes = first;
  changes.count += second.count;
  for (const char32_t c : second.first) {
    if (changes.first.size() < ShownChanges && changes.first.find(c) == std::u32string::npos) {
      changes.first.push_back(c);
    }
  }
  return changes;
}

std::string OrganizerFormOf(char32_t c) {
  std::u16string text;
  AppendUtf16(text, c);  // a lone surrogate stays one unit, as it was in the text
  return EncodeOrganizerText(text).bytes;
}

std::string ChangedCharactersText(std::size_t changed) {
  return std::to_string(changed) +
         (changed == 1 ? " character was changed" : " characters were changed");
}

}  // namespace orlisk
