/*
 * Turns the dictionary into levels, one seed word per level. The constructor sorts the common
 * words into pools by length and shuffles them; Build walks the sequence, and MakeLevel takes the
 * next usable word from the pool that the level's index selects. PickAnswers chooses the answers,
 * testing them against the crossword generator, and ShuffledLetters mixes the wheel. All shuffles
 * draw from the one random_ stream, so an added, removed or reordered draw changes the levels that
 * follow.
 */
#include "LevelBuilder.h"

#include "puzzle/CrosswordGenerator.h"
#include "puzzle/LevelSequence.h"

#include <algorithm>
#include <stdexcept>

namespace {

using lumi::LevelSequence;

// Board order: shorter words first (the word-puzzle board stacks them so), then alphabetical.
bool BoardOrder(const std::string& a, const std::string& b) {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

std::string Join(const std::vector<std::string>& words) {
    std::string joined;
    for (const std::string& word : words) {
        joined += (joined.empty() ? "" : "|") + word;
    }
    return joined;
}

// Anagrams share one key: "tea" and "eat" both become "aet", so they count as the same wheel.
std::string SortedLetters(std::string word) {
    std::sort(word.begin(), word.end());
    return word;
}

}  // namespace

LevelBuilder::LevelBuilder(const Dictionary& dictionary, uint64_t seed)
    : dictionary_(dictionary),
      random_(seed),
      pools_(Dictionary::MaxLength + 1),
      nextInPool_(Dictionary::MaxLength + 1) {
    for (const DictionaryWord& word : dictionary_.Words()) {
        if (word.common) {
            // Pools are indexed directly by word length, so slots 0 to 2 stay empty. The pointers
            // refer to the dictionary's own words, so it must outlive the builder.
            pools_[word.text.size()].push_back(&word);
        }
    }
    // Fisher-Yates on the generator's raw output: std::shuffle's draws differ between
    // standard libraries, and the records must come out the same everywhere.
    for (auto& pool : pools_) {
        for (std::size_t i = pool.size(); i > 1; --i) {
            std::swap(pool[i - 1], pool[random_() % i]);
        }
    }
}

int LevelBuilder::WheelLetters(int index) {
    if (index < 6) {
        return 3;
    }
    if (index < 36) {
        return 4;
    }
    if (index < 150) {
        return 5;
    }
    if (index < 420) {
        return 6;
    }
    return 7;
}

int LevelBuilder::AnswerCount(int index) {
    switch (WheelLetters(index)) {
        case 3:
            return 3;
        case 4:
            // Index 19 still asks for 3 answers and index 20 for 4. Within one wheel size the
            // count never falls as the index grows, which MakeLevel's forward-only cursor relies
            // on.
            return index < 20 ? 3 : 4;
        case 5:
            return index < 90 ? 4 : 5;
        case 6:
            return index < 250 ? 5 : (index < 340 ? 6 : 7);
        default:
            return index < 650 ? 8 : (index < 850 ? 9 : 10);
    }
}

std::vector<BuiltLevel> LevelBuilder::Build(int count) {
    const int total = LevelSequence::TotalLevelCount();
    if (count < 0 || count > total) {
        count = total;
    }
    std::vector<BuiltLevel> levels;
    levels.reserve(count);
    int index = 0;
    for (int world = 0; world < LevelSequence::WorldCount; ++world) {
        for (int subWorld = 0; subWorld < LevelSequence::SubWorldCount; ++subWorld) {
            for (int level = 0; level < LevelSequence::LevelCount(world, subWorld); ++level, ++index) {
                if (index >= count) {
                    return levels;
                }
                BuiltLevel built = MakeLevel(index);
                built.world = world;
                built.subWorld = subWorld;
                built.level = level;
                levels.push_back(std::move(built));
            }
        }
    }
    return levels;
}

BuiltLevel LevelBuilder::MakeLevel(int index) {
    const int letters = WheelLetters(index);
    const int wanted = AnswerCount(index);
    auto& pool = pools_[letters];
    // A reference, so the position carries over to later levels. Within one Build pass a word
    // rejected here would fail later too, since later levels with this wheel size ask for at least
    // as many answers.
    std::size_t& next = nextInPool_[letters];
    for (; next < pool.size(); ++next) {
        const DictionaryWord& seedWord = *pool[next];
        const std::string wheel = SortedLetters(seedWord.text);
        if (usedWheels_.count(wheel) > 0) {
            continue;
        }
        std::vector<std::string> answers = PickAnswers(seedWord, wanted);
        if (answers.empty()) {
            continue;
        }
        usedWheels_.insert(wheel);
        // The return below skips the loop's own increment.
        ++next;

        std::vector<std::string> valid;
        // Takes in uncommon words and the seed word as well, so every answer is also in
        // validWords.
        for (const DictionaryWord* word : dictionary_.FormableFrom(seedWord.letters)) {
            valid.push_back(word->text);
        }
        std::sort(valid.begin(), valid.end(), BoardOrder);

        BuiltLevel built;
        built.record.word = ShuffledLetters(seedWord.text, answers);
        built.record.answers = Join(answers);
        built.record.validWords = Join(valid);
        return built;
    }
    throw std::runtime_error("the word list has no more " + std::to_string(letters) + "-letter wheels with " +
                             std::to_string(wanted) + " placeable common answers (level " + std::to_string(index) +
                             ")");
}

std::vector<std::string> LevelBuilder::PickAnswers(const DictionaryWord& seedWord, int wanted) const {
    std::vector<const DictionaryWord*> candidates;
    for (const DictionaryWord* word : dictionary_.FormableFrom(seedWord.letters)) {
        // Compares addresses, so an anagram of the seed word remains a candidate.
        if (word->common && word != &seedWord) {
            candidates.push_back(word);
        }
    }
    // The 1 is the seed word; with too few candidates no board needs to be tried.
    if (static_cast<int>(candidates.size()) + 1 < wanted) {
        return {};
    }
    std::sort(candidates.begin(), candidates.end(), [](const DictionaryWord* a, const DictionaryWord* b) {
        // Equal scores fall back to the text, so the order, and with it the choice of answers, is
        // fixed.
        return a->frequency != b->frequency ? a->frequency > b->frequency : a->text < b->text;
    });

    // The wheel word itself uses every letter; the rest are added most common first while the
    // board still takes them all.
    std::vector<std::string> chosen{seedWord.text};
    for (const DictionaryWord* candidate : candidates) {
        if (static_cast<int>(chosen.size()) == wanted) {
            break;
        }
        std::vector<std::string> trial = chosen;
        trial.push_back(candidate->text);
        std::sort(trial.begin(), trial.end(), BoardOrder);
        // A word that breaks the layout is passed over for good, and the next most common one is
        // tried on the same chosen set.
        if (AllPlaced(trial)) {
            chosen = std::move(trial);
        }
    }
    if (static_cast<int>(chosen.size()) < wanted) {
        return {};
    }
    std::sort(chosen.begin(), chosen.end(), BoardOrder);
    return chosen;
}

bool LevelBuilder::AllPlaced(const std::vector<std::string>& answers) {
    for (bool rtl : {false, true}) {
        // Each direction gets a fresh generator; fewer placed words than answers means one was
        // left out.
        lumi::CrosswordGenerator generator;
        generator.SetWords(answers);
        generator.RTL = rtl;
        if (generator.Generate().size() != answers.size()) {
            return false;
        }
    }
    return true;
}

std::string LevelBuilder::ShuffledLetters(const std::string& word, const std::vector<std::string>& answers) {
    std::string letters = word;
    // Captures letters by reference, so each call tests the latest shuffle.
    const auto spellsAnswer = [&] { return std::find(answers.begin(), answers.end(), letters) != answers.end(); };
    // A wheel that already spells an answer gives it away; a few more draws avoid that.
    for (int attempt = 0; attempt < 8 && (attempt == 0 || spellsAnswer()); ++attempt) {
        // The first attempt runs unconditionally and up to seven more follow while the result is
        // an answer; if the eighth still spells one, it is kept.
        for (std::size_t i = letters.size(); i > 1; --i) {
            std::swap(letters[i - 1], letters[random_() % i]);
        }
    }
    return letters;
}
