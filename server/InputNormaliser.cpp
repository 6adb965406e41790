#include "InputNormaliser.h"

#include <algorithm>

namespace lumi::server {
namespace {

// Typographic apostrophes (U+2018, U+2019) become the plain one before words are cut.
std::string StraightQuotes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i + 2 < text.size() && text[i] == '\xE2' && text[i + 1] == '\x80' &&
        (text[i + 2] == '\x98' || text[i + 2] == '\x99')) {
      out.push_back('\'');
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

}  // namespace

void InputNormaliser::AddSubstitution(std::vector<std::string> from, std::vector<std::string> to) {
  if (from.empty()) return;
  auto& list = byFirstWord[from[0]];
  list.push_back({std::move(from), std::move(to)});
  std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.from.size() > b.from.size(); });
}

bool InputNormaliser::HasSubstitution(const std::vector<std::string>& from) const {
  if (from.empty()) return false;
  const auto it = byFirstWord.find(from[0]);
  return it != byFirstWord.end() &&
         std::any_of(it->second.begin(), it->second.end(), [&](const auto& s) { return s.from == from; });
}

std::string InputNormaliser::Unstretched(const std::string& lower) const {
  // Runs of three or more of one letter: try them as two, then as one.
  bool stretched = false;
  for (std::size_t i = 2; i < lower.size() && !stretched; ++i)
    stretched = lower[i] == lower[i - 1] && lower[i] == lower[i - 2] && lower[i] >= 'a' && lower[i] <= 'z';
  if (!stretched) return lower;
  auto squeeze = [&](std::size_t keep) {
    std::string out;
    for (std::size_t i = 0; i < lower.size();) {
      std::size_t run = 1;
      while (i + run < lower.size() && lower[i + run] == lower[i]) ++run;
      out.append(run >= 3 ? keep : run, lower[i]);
      i += run;
    }
    return out;
  };
  const std::string two = squeeze(2);
  if (vocabulary.contains(two)) return two;
  return squeeze(1);
}

std::vector<InputText::Word> InputNormaliser::Words(std::string_view text) const {
  std::vector<InputText::Word> raw;
  for (auto& word : InputText::Words(StraightQuotes(text))) {
    // Quotes around a word are not part of it.
    auto trim = [](std::string& s) {
      while (!s.empty() && s.front() == '\'') s.erase(s.begin());
      while (!s.empty() && s.back() == '\'') s.pop_back();
    };
    trim(word.lower);
    trim(word.original);
    if (word.lower.empty()) continue;
    word.lower = Unstretched(word.lower);
    raw.push_back(std::move(word));
  }
  if (byFirstWord.empty()) return raw;
  std::vector<InputText::Word> out;
  out.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size();) {
    const Substitution* found = nullptr;
    if (const auto it = byFirstWord.find(raw[i].lower); it != byFirstWord.end()) {
      for (const auto& candidate : it->second) {
        if (i + candidate.from.size() > raw.size()) continue;
        bool same = true;
        for (std::size_t k = 0; k < candidate.from.size() && same; ++k) same = raw[i + k].lower == candidate.from[k];
        if (same) {
          found = &candidate;
          break;
        }
      }
    }
    if (!found) {
      out.push_back(std::move(raw[i]));
      ++i;
      continue;
    }
    for (const auto& word : found->to) out.push_back({word, word});
    i += found->from.size();
  }
  return out;
}

}  // namespace lumi::server
