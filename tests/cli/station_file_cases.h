#pragma once
// The ways one station file can be named twice, for the verbs that take station files and
// folders (campaign new, audit): each is taken once, the first name kept, the others said to be
// left out.

#include <string>
#include <vector>

namespace orvo::test {

struct SameStationFileCase {
    const char* what;
    std::vector<std::string> given;    // below a folder holding north.ocf and south.ocf; "." is the folder
    bool link;                         // a symlink link.ocf -> north.ocf beside them
    std::vector<std::string> taken;    // the station files taken, in order
    std::vector<std::string> leftOut;  // the "left out" line: the file, then the one kept

    std::vector<std::string> Arguments(const std::string& folder) const
    {
        std::vector<std::string> paths;
        for (const std::string& name : given) paths.push_back(name == "." ? folder : folder + "/" + name);
        return paths;
    }
    std::string LeftOutLine(const std::string& folder) const
    {
        return folder + "/" + leftOut[0] + ": left out, the same station file as " + folder + "/" + leftOut[1] +
               "\n";
    }
};

inline const std::vector<SameStationFileCase>& SameStationFileCases()
{
    static const std::vector<SameStationFileCase> cases = {
        {"the same file twice", {"north.ocf", "north.ocf"}, false, {"north.ocf"}, {"north.ocf", "north.ocf"}},
        {"a folder and a file inside it",
         {".", "north.ocf"},
         false,
         {"north.ocf", "south.ocf"},
         {"north.ocf", "north.ocf"}},
        {"a folder holding a link to its own file",
         {"."},
         true,
         {"link.ocf", "south.ocf"},
         {"north.ocf", "link.ocf"}},
    };
    return cases;
}

}  // namespace orvo::test
