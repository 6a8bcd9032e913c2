#pragma once

#include "OrmivaleCore/Foundation/RuntimeIssue.hpp"

#include <mutex>
#include <string>
#include <vector>

namespace ormivale {

// Collects the runtime issues reported while it lives instead of failing the test, so a test
// can show that a broken rule is reported.
class IssueCapture {
public:
    IssueCapture()
        : previous_(setRuntimeIssueHandler([this](const std::string& message) {
              std::lock_guard lock(mutex_);
              issues_.push_back(message);
          })) {}
    ~IssueCapture() { setRuntimeIssueHandler(previous_); }
    IssueCapture(const IssueCapture&) = delete;
    IssueCapture& operator=(const IssueCapture&) = delete;

    std::vector<std::string> issues() const {
        std::lock_guard lock(mutex_);
        return issues_;
    }
    bool contains(const std::string& part) const {
        for (const auto& issue : issues())
            if (issue.find(part) != std::string::npos) return true;
        return false;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> issues_;
    RuntimeIssueHandler previous_;
};

} // namespace ormivale
