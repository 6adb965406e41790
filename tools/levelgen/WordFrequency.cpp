/*
 * Loads an n-gram language model through sphinxbase and looks up single-word scores in it. The
 * constructor either leaves both library handles ready or throws, so Score needs no null checks.
 */
#include "WordFrequency.h"

#include <sphinxbase/err.h>
#include <sphinxbase/logmath.h>
#include <sphinxbase/ngram_model.h>

#include <stdexcept>

struct WordFrequency::Model {
    logmath_t* logmath = nullptr;
    ngram_model_t* ngrams = nullptr;

    // Also runs when the constructor throws, so either handle may still be null.
    ~Model() {
        if (ngrams != nullptr) {
            ngram_model_free(ngrams);
        }
        if (logmath != nullptr) {
            logmath_free(logmath);
        }
    }
};

WordFrequency::WordFrequency(const std::filesystem::path& languageModel) : model_(std::make_unique<Model>()) {
    // The library reports progress on stderr; the tool has its own messages.
    err_set_logfp(nullptr);
    model_->logmath = logmath_init(1.0001, 0, 0);
    if (model_->logmath != nullptr) {
        model_->ngrams = ngram_model_read(nullptr, languageModel.c_str(), NGRAM_AUTO, model_->logmath);
    }
    if (model_->ngrams == nullptr) {
        throw std::runtime_error("cannot read the language model " + languageModel.string());
    }
}

// Defined here because unique_ptr needs the complete Model to delete it.
WordFrequency::~WordFrequency() = default;

int WordFrequency::Score(const std::string& word) const {
    // Words the model lacks share its one unknown id, so they are sorted out before scoring.
    if (ngram_wid(model_->ngrams, word.c_str()) == ngram_unknown_wid(model_->ngrams)) {
        return Unknown;
    }
    return ngram_score(model_->ngrams, word.c_str(), nullptr);
}
