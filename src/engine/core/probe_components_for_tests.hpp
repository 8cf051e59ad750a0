/*
 * Gives tests labelled components to search for and one that writes its lifecycle callbacks into a
 * list owned by the test, so that results compare as plain strings.
 */
#pragma once

// Components for tests: a labelled marker and a probe that journals its callbacks.

#include <string>
#include <utility>
#include <vector>

#include "engine/core/component.hpp"

namespace Quorvane::Pellowick::Engine::Testing {

class Marker : public Component {
public:
    explicit Marker(std::string label) : Label(std::move(label)) {}
    std::string Label;
};

// A search for Marker finds this type too, while a search for OtherMarker skips plain markers.
class OtherMarker : public Marker {
public:
    using Marker::Marker;
};

// Journals its callbacks as "<name>.<step>".
class Probe : public Component {
public:
    Probe(std::vector<std::string>& journal, std::string name) : _journal(journal), _name(std::move(name)) {}

protected:
    void OnCreate() override { _journal.push_back(_name + ".create"); }
    void OnEnable() override { _journal.push_back(_name + ".enable"); }
    void OnDisable() override { _journal.push_back(_name + ".disable"); }
    void OnDestroy() override { _journal.push_back(_name + ".destroy"); }

private:
    // Held by reference, so the journal must outlive the probe, which still writes to it in
    // OnDestroy.
    std::vector<std::string>& _journal;
    std::string _name;
};

template <class T>
std::vector<std::string> Labels(const std::vector<T*>& markers) {
    std::vector<std::string> labels;
    for (const auto* marker : markers) {
        labels.push_back(marker->Label);
    }
    return labels;
}

}  // namespace Quorvane::Pellowick::Engine::Testing
