#pragma once

// The canonical form of a validated table document, from which the content
// hash is computed: object members sorted by name in UTF-16 order, arrays in
// order, written compactly with fixed string escapes, integers exactly as read
// and fractions as the shortest round-trip double text.

#include "core/json/value.hpp"

#include <string>

namespace Quorvane::Pellowick::DataTables {

Json::Value CanonicalValue(const Json::Value& value);

// The compact text of CanonicalValue(value).
std::string CanonicalText(const Json::Value& value);

// The shortest text that reads back as `value`, in the invariant round-trip form: fixed notation
// for decimal exponents from -5 up to the digit count (at least 15), else exponent form such as
// 1E-05 or 1.5E+20; ".0" is appended when the text has neither a point nor an exponent.
std::string CanonicalDoubleText(double value);

}  // namespace Quorvane::Pellowick::DataTables
