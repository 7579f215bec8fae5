#pragma once
// HTTP header fields: names compared without regard to ASCII case, several
// fields of one name kept in the order they came.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace net {

// True when the two texts are equal ignoring ASCII case.
bool EqualsNoCase(std::string_view a, std::string_view b);

// A parameter value of a header field as a quoted string: in double quotes,
// '"' and '\' escaped with a backslash, CR and LF (which would end the
// field) turned into blanks. `attachment; filename=` + QuotedString(name)
// keeps a name with blanks or semicolons whole.
std::string QuotedString(std::string_view value);

class Headers {
public:
    using Field = std::pair<std::string, std::string>;

    // Appends a field; an existing field of the same name stays.
    void Add(std::string name, std::string value);
    // Replaces every field of that name with this one.
    void Set(std::string name, std::string value);
    void Remove(std::string_view name);
    void Clear() { fields_.clear(); }

    bool Has(std::string_view name) const;
    // Value of the first field of that name; empty when there is none.
    std::string Get(std::string_view name) const;
    // Values of every field of that name, in order.
    std::vector<std::string> GetAll(std::string_view name) const;

    const std::vector<Field>& Fields() const { return fields_; }
    std::vector<Field>::const_iterator begin() const { return fields_.begin(); }
    std::vector<Field>::const_iterator end() const { return fields_.end(); }
    std::size_t Size() const { return fields_.size(); }
    bool Empty() const { return fields_.empty(); }

private:
    std::vector<Field> fields_;
};

}  // namespace net
