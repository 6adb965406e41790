#pragma once

#include <map>
#include <string>
#include <string_view>

namespace lumi::server {

// A multipart/form-data body split into its fields. Each name appears once; a body that does
// not follow the format throws std::invalid_argument naming what is wrong.
class MultipartForm {
public:
    struct Part {
        std::string filename;  // empty for a text field
        std::string contentType;
        std::string data;
    };

    static MultipartForm Parse(std::string_view contentType, std::string_view body);
    const Part* Find(const std::string& name) const;

private:
    std::map<std::string, Part> parts_;
};

}  // namespace lumi::server
