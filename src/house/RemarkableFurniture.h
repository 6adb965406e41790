#pragma once

#include "avatar/RemarkableObject.h"

#include <string>
#include <vector>

namespace lumi {

// A piece of furniture Lumi remarks on: its remarks in turn, so she does not repeat one until
// she has said the others. An object the house events also give remarks keeps only theirs.
class RemarkableFurniture : public RemarkableObject {
public:
    std::vector<std::string> remarks;

    std::string SelectDesciption() override;

protected:
    void Start() override;

private:
    std::size_t next_ = 0;
};

}  // namespace lumi
