/*
 * Splits a multipart/form-data body into named parts held in a map. Parse takes the boundary from
 * the content type, then walks from delimiter to delimiter, reading each part's header lines and
 * copying its data as raw bytes. Parameter serves both the content type and the parts' own
 * headers. Errors are thrown as std::invalid_argument, so a caller gets either a complete form or
 * none.
 */
#include "MultipartForm.h"

#include <cctype>
#include <stdexcept>

namespace lumi::server {
namespace {

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The value of `key=` in a header's parameters, quoted or not.
std::string Parameter(std::string_view header, std::string_view key) {
    // The search runs on a lower-case copy, but the value is cut from header itself: both have the
    // same length, and a boundary must keep its case. key has to be lower-case.
    const std::string lower = Lower(header);
    std::size_t at = 0;
    while ((at = lower.find(std::string(key) + "=", at)) != std::string::npos) {
        // Keeps "name=" from matching inside "filename=", where the character before it is an 'e'.
        const bool starts = at == 0 || lower[at - 1] == ';' || lower[at - 1] == ' ';
        // Moved on before the continue, so a rejected hit is not found again forever.
        at += key.size() + 1;
        if (!starts) continue;
        if (at < header.size() && header[at] == '"') {
            // The value ends at the next quote; a backslash has no special meaning.
            const std::size_t end = header.find('"', at + 1);
            if (end == std::string_view::npos) throw std::invalid_argument("unterminated quote in a multipart header");
            return std::string(header.substr(at + 1, end - at - 1));
        }
        const std::size_t end = header.find(';', at);
        std::string value(header.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
        while (!value.empty() && value.back() == ' ') value.pop_back();
        return value;
    }
    // A missing parameter and an empty one look alike to the caller.
    return {};
}

}  // namespace

MultipartForm MultipartForm::Parse(std::string_view contentType, std::string_view body) {
    if (!Lower(contentType).starts_with("multipart/form-data"))
        throw std::invalid_argument("expected multipart/form-data");
    const std::string boundary = Parameter(contentType, "boundary");
    // 70 characters is the longest boundary the multipart standard allows.
    if (boundary.empty() || boundary.size() > 70) throw std::invalid_argument("the multipart boundary is missing");
    const std::string delimiter = "--" + boundary;
    MultipartForm form;
    std::size_t at = body.find(delimiter);
    if (at == std::string_view::npos) throw std::invalid_argument("the multipart body has no parts");
    while (true) {
        // On each pass at stands on the "--" of a delimiter that was found whole, so after this
        // step it is at most body.size() and substr cannot throw.
        at += delimiter.size();
        // The closing delimiter ends the walk; whatever follows it is ignored, as is text before
        // the first delimiter.
        if (body.substr(at, 2) == "--") break;
        if (body.substr(at, 2) != "\r\n") throw std::invalid_argument("broken multipart delimiter");
        at += 2;
        const std::size_t headerEnd = body.find("\r\n\r\n", at);
        if (headerEnd == std::string_view::npos) throw std::invalid_argument("a multipart part has no header end");
        std::string name;
        Part part;
        bool hasDisposition = false;
        std::string_view headers = body.substr(at, headerEnd - at);
        while (!headers.empty()) {
            const std::size_t eol = headers.find("\r\n");
            const std::string_view line = headers.substr(0, eol);
            // headers stops short of the blank line, so its last line has no line break and
            // empties the view.
            headers = eol == std::string_view::npos ? std::string_view{} : headers.substr(eol + 2);
            const std::size_t colon = line.find(':');
            if (colon == std::string_view::npos) throw std::invalid_argument("a multipart header line has no colon");
            const std::string field = Lower(line.substr(0, colon));
            std::string_view value = line.substr(colon + 1);
            while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
            if (field == "content-disposition") {
                if (!Lower(value).starts_with("form-data")) throw std::invalid_argument("a part is not form-data");
                hasDisposition = true;
                name = Parameter(value, "name");
                part.filename = Parameter(value, "filename");
            } else if (field == "content-type") {
                part.contentType = std::string(value);
            }
        }
        if (!hasDisposition || name.empty()) throw std::invalid_argument("a multipart part has no name");
        const std::size_t dataAt = headerEnd + 4;
        // The line break before a delimiter belongs to the delimiter. Searching for both together
        // keeps it out of the data, while line breaks within the data stay.
        const std::size_t next = body.find("\r\n" + delimiter, dataAt);
        if (next == std::string_view::npos) throw std::invalid_argument("the multipart body is cut short");
        part.data = std::string(body.substr(dataAt, next - dataAt));
        // emplace refuses a name already present; name is copied, not moved, so the message can
        // still use it.
        if (!form.parts_.emplace(name, std::move(part)).second)
            throw std::invalid_argument("field \"" + name + "\" given twice");
        // Steps over the line break only, leaving at on the next "--" as the loop expects.
        at = next + 2;
    }
    return form;
}

const MultipartForm::Part* MultipartForm::Find(const std::string& name) const {
    // The pointer leads into the form's own map, so it is good only while the form lives.
    const auto it = parts_.find(name);
    return it == parts_.end() ? nullptr : &it->second;
}

}  // namespace lumi::server
