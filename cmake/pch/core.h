// The headers that nearly every Qt Core translation unit of Korvane reads, compiled once per
// target instead of once per file.
#include <QtCore>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>
