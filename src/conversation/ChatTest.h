#pragma once

#include "engine/Component.h"
#include "engine/Connection.h"

#include <string>

namespace lumi {

// Developer aid: a "Test Response" button in a 500 by 200 rectangle at (10, 10) of the screen
// that runs a configured reply through the conversation client, as if the server had sent it.
class ChatTest : public engine::Component {
public:
    std::string testResponse;

    void TestResponse();

protected:
    void Awake() override;

private:
    engine::Connection click_;
};

}  // namespace lumi
