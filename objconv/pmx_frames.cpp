/*
 * Reads PMD's morph list and bone groups out of PMX display frames and carries edits of those
 * lists back into the frames. PmdViewOfFrames notes for each listed morph or bone the frame and
 * element it came from, and FollowPmdLists compares that view with the lists by name. Changed
 * morphs go through FollowEntries, which aligns old and new with CommonOrder, then HouseMorphs;
 * changed groups go through FollowGroups, which builds a new frame vector. Positions in a view go
 * stale once elements or frames move, so the view is built anew between the two steps.
 */
#include "objconv/pmx_frames.h"

#include <algorithm>

#include "objconv/object_layout.h"
#include "objconv/pmx_layout.h"

namespace pmd {

namespace {

bool Names(int32_t index, std::size_t count) { return index >= 0 && static_cast<std::size_t>(index) < count; }

// Gives the first index of the same name, so that entries compare by name: if bones 2 and 5 share
// one, both give 2. An index outside the list stands for itself.
int32_t NameOf(const std::vector<int32_t> &names, int32_t index) {
    return Names(index, names.size()) ? names[index] : index;
}

// Pairs (i, j) of entries a and b have in the same order: the common
// start and end, and a longest common subsequence of what lies between
// while that is small enough to search (an edit in one place always is).
std::vector<std::pair<std::size_t, std::size_t>> CommonOrder(const std::vector<int32_t> &a,
                                                             const std::vector<int32_t> &b) {
    // Bounds the table to 2^20 cells. The shorter side is then at most 1023 long, so a length fits
    // uint16_t.
    constexpr std::size_t kSearchRoom = std::size_t(1) << 20;
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    std::size_t head = 0, tail = 0;
    while (head < a.size() && head < b.size() && a[head] == b[head]) {
        pairs.emplace_back(head, head);
        ++head;
    }
    while (tail < a.size() - head && tail < b.size() - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) ++tail;
    // The tail stops where the head ended, so no entry is paired twice: for {5, 5} and {5} the
    // head takes the 5 and the tail is 0.
    const std::size_t n = a.size() - head - tail, m = b.size() - head - tail;
    // Dividing keeps the test itself from overflowing. Past the room the entries in between stay
    // unpaired, and FollowEntries treats them as removed and added anew.
    if (n > 0 && m > 0 && (n + 1) <= kSearchRoom / (m + 1)) {
        std::vector<uint16_t> run((n + 1) * (m + 1), 0);
        auto at = [&](std::size_t i, std::size_t j) -> uint16_t & { return run[i * (m + 1) + j]; };
        // at(i, j) is the length of the longest common subsequence from i and j on. Filling from
        // the end has the cells it reads ready; the extra row and column of zeros are the base.
        for (std::size_t i = n; i-- > 0;)
            for (std::size_t j = m; j-- > 0;)
                at(i, j) = a[head + i] == b[head + j] ? static_cast<uint16_t>(at(i + 1, j + 1) + 1)
                                                      : std::max(at(i + 1, j), at(i, j + 1));
        // For {1, 2, 3, 4} and {1, 3, 2, 4} the head and tail pair 1 and 4. Between them both ways
        // give 1, and the tie moves on in a, so 3 is paired and 2 is not.
        for (std::size_t i = 0, j = 0; i < n && j < m;) {
            if (a[head + i] == b[head + j]) {
                pairs.emplace_back(head + i++, head + j++);
            } else if (at(i + 1, j) >= at(i, j + 1)) {
                ++i;
            } else {
                ++j;
            }
        }
    }
    // k counts down so that the pairs keep rising in both lists.
    for (std::size_t k = tail; k-- > 0;) pairs.emplace_back(a.size() - 1 - k, b.size() - 1 - k);
    return pairs;
}

// Entries of one kind follow a new list of them: the ones the old list had
// in the same order stay where they are, the others go in beside the entry
// before them in the new list (or before the one after it). Returns the new
// ones that have no entry to go beside (only when the old list is empty).
std::vector<int32_t> FollowEntries(std::vector<pmx::DisplayFrame> *frames, const std::vector<FrameEntry> &was,
                                   const std::vector<int32_t> &wasNames, const std::vector<int32_t> &now,
                                   const std::vector<int32_t> &nowNames, uint8_t target) {
    // Names serve only to compare: a kept entry keeps its own index, and a new one goes in with
    // the index from now.
    const auto pairs = CommonOrder(wasNames, nowNames);
    std::vector<bool> kept(was.size(), false);
    std::vector<int32_t> keptAt(now.size(), -1);  // the old entry a new one is
    for (const auto &p : pairs) {
        kept[p.first] = true;
        keptAt[p.second] = static_cast<int32_t>(p.first);
    }
    std::vector<std::vector<int32_t>> before(was.size()), after(was.size());
    std::vector<int32_t> homeless;
    // The last kept entry passed, as a position in was. New entries behind the same one collect in
    // their new order.
    int32_t previous = -1;
    for (std::size_t j = 0; j < now.size(); ++j) {
        if (keptAt[j] >= 0) {
            previous = keptAt[j];
            continue;
        }
        if (previous >= 0) {
            after[previous].push_back(now[j]);
            continue;
        }
        int32_t next = -1;
        for (std::size_t k = j + 1; k < now.size() && next < 0; ++k) next = keptAt[k];
        // With nothing kept, the new entries go where the first old one stood: was {5} and now {7,
        // 8} give before[0] = {7, 8}, and 5 drops out below.
        if (next < 0 && !was.empty()) next = 0;
        if (next >= 0) before[next].push_back(now[j]);
        else homeless.push_back(now[j]);
    }
    // The reverse of was: which entry each element is, or -1 for one outside the list, which is
    // copied as it stands. So was must have been taken from these frames as they are now.
    std::vector<std::vector<int32_t>> entryOf(frames->size());
    for (std::size_t f = 0; f < frames->size(); ++f) entryOf[f].assign((*frames)[f].elements.size(), -1);
    for (std::size_t i = 0; i < was.size(); ++i) entryOf[was[i].frame][was[i].element] = static_cast<int32_t>(i);
    for (std::size_t f = 0; f < frames->size(); ++f) {
        std::vector<pmx::FrameElement> out;
        const std::vector<pmx::FrameElement> &in = (*frames)[f].elements;
        for (std::size_t p = 0; p < in.size(); ++p) {
            const int32_t i = entryOf[f][p];
            if (i < 0) {
                out.push_back(in[p]);
                continue;
            }
            // Neighbours go in even where the entry itself is dropped; otherwise a list replaced
            // as a whole would lose its new entries.
            for (int32_t index : before[i]) out.push_back({target, index});
            if (kept[i]) out.push_back(in[p]);
            for (int32_t index : after[i]) out.push_back({target, index});
        }
        (*frames)[f].elements = std::move(out);
    }
    return homeless;
}

// Vertex morphs no frame showed before go to the first special frame that
// is not "Root", or to a new expressions frame after "Root".
void HouseMorphs(std::vector<pmx::DisplayFrame> *frames, const std::vector<int32_t> &morphs) {
    if (morphs.empty()) return;
    for (pmx::DisplayFrame &frame : *frames)
        if (frame.special && !IsRootFrame(frame)) {
            for (int32_t morph : morphs) frame.elements.push_back({1, morph});
            return;
        }
    pmx::DisplayFrame faces;
    faces.name = "\xE8\xA1\xA8\xE6\x83\x85";  // 表情
    faces.nameEnglish = "Exp";
    faces.special = 1;
    for (int32_t morph : morphs) faces.elements.push_back({1, morph});
    // Asked before the insert, and front() only when there is a frame. Without "Root" in front the
    // new frame becomes the first.
    const bool rootFirst = !frames->empty() && IsRootFrame(frames->front());
    frames->insert(frames->begin() + (rootFirst ? 1 : 0), std::move(faces));
}

std::vector<int32_t> GroupBoneNames(const PmdFrameView::Group &group, const ListNames &names) {
    std::vector<int32_t> out;
    for (const FrameEntry &e : group.bones) out.push_back(NameOf(names.bone, e.index));
    return out;
}

std::vector<int32_t> ListBoneNames(const PmdLists::Group &group, const ListNames &names) {
    std::vector<int32_t> out;
    for (int32_t b : group.bones) out.push_back(NameOf(names.bone, b));
    return out;
}

// The frame's bones follow the group's; its morph entries stay.
void TakeBones(pmx::DisplayFrame *frame, const PmdFrameView::Group &old, const PmdLists::Group &group,
               const ListNames &names) {
    std::vector<pmx::DisplayFrame> one(1, *frame);
    std::vector<FrameEntry> was = old.bones;
    // FollowEntries looks entries up by frame, and the copy is frame 0 of a vector of one. Element
    // positions are not adjusted, so the frame must come in with its elements unchanged.
    for (FrameEntry &e : was) e.frame = 0;
    const auto homeless = FollowEntries(&one, was, GroupBoneNames(old, names), group.bones,
                                        ListBoneNames(group, names), 0);
    for (int32_t bone : homeless) one[0].elements.push_back({0, bone});
    *frame = std::move(one[0]);
}

// Takes out bone entries whose index names no bone as well, though the view had left those out.
void DropBones(pmx::DisplayFrame *frame) {
    auto &e = frame->elements;
    e.erase(std::remove_if(e.begin(), e.end(), [](const pmx::FrameElement &x) { return x.target == 0; }), e.end());
}

bool HasMorphs(const pmx::DisplayFrame &frame) {
    for (const pmx::FrameElement &e : frame.elements)
        if (e.target != 0) return true;
    return false;
}

// Both frameOf and slotOf hold positions in was, not frame indices. The frames stay as they were
// until the last line, because groupFrame copies from them.
void FollowGroups(std::vector<pmx::DisplayFrame> *frames, const std::vector<PmdFrameView::Group> &was,
                  const PmdLists &now, const ListNames &names) {
    std::vector<int32_t> frameOf(now.groups.size(), -1);
    std::vector<bool> taken(was.size(), false);
    for (std::size_t g = 0; g < now.groups.size(); ++g)
        for (std::size_t k = 0; k < was.size() && frameOf[g] < 0; ++k)
            if (!taken[k] && PmdGroupName((*frames)[was[k].frame].name) == now.groups[g].name) {
                // An old group is given away once, so two groups of one name pair up in order.
                taken[k] = true;
                frameOf[g] = static_cast<int32_t>(k);
            }
    // A group of a new name where a frame lost its own: that frame renamed.
    for (std::size_t g = 0; g < now.groups.size() && g < was.size(); ++g)
        if (frameOf[g] < 0 && !taken[g]) {
            // With was {A, B} and now {A, C}, A takes 0 by name and C takes 1, the place B lost.
            taken[g] = true;
            frameOf[g] = static_cast<int32_t>(g);
        }

    auto groupFrame = [&](std::size_t g) {
        const PmdLists::Group &group = now.groups[g];
        if (frameOf[g] < 0) {
            pmx::DisplayFrame frame;
            frame.name = Unshown(group.name.c_str());
            for (int32_t b : group.bones) frame.elements.push_back({0, b});
            return frame;
        }
        const PmdFrameView::Group &old = was[frameOf[g]];
        pmx::DisplayFrame frame = (*frames)[old.frame];
        // The stored name may say more than its group form, so it is replaced only when that form
        // differs.
        if (PmdGroupName(frame.name) != group.name) frame.name = Unshown(group.name.c_str());
        if (GroupBoneNames(old, names) != ListBoneNames(group, names)) TakeBones(&frame, old, group, names);
        return frame;
    };

    // The groups take the places of the frames they came from, in their
    // new order; groups past the last such place follow it.
    std::vector<int32_t> slotOf(frames->size(), -1);
    // Relies on was being in frame order with one group per frame. Frames left at -1 are copied
    // through, among them "Root" and those past kPmdListMax.
    for (std::size_t k = 0; k < was.size(); ++k) slotOf[was[k].frame] = static_cast<int32_t>(k);
    std::vector<pmx::DisplayFrame> out;
    for (std::size_t f = 0; f < frames->size(); ++f) {
        const int32_t slot = slotOf[f];
        if (slot < 0) {
            out.push_back((*frames)[f]);
            continue;
        }
        // A taken frame comes out where its group now stands, which need not be here.
        if (!taken[slot]) {
            pmx::DisplayFrame left = (*frames)[f];
            DropBones(&left);
            if (left.special || HasMorphs(left)) out.push_back(std::move(left));
        }
        // Slot g puts out group g, and the last slot also what remains: 2 old and 3 new groups
        // give group 0 at the first place, 1 and 2 at the second. With fewer new groups the later
        // slots put out none.
        const bool last = static_cast<std::size_t>(slot) + 1 == was.size();
        for (std::size_t g = slot; g < now.groups.size() && (g == static_cast<std::size_t>(slot) || last); ++g)
            out.push_back(groupFrame(g));
    }
    // Without old groups there is no slot, so the new ones go to the end.
    if (was.empty())
        for (std::size_t g = 0; g < now.groups.size(); ++g) out.push_back(groupFrame(g));
    *frames = std::move(out);
}

}  // namespace

bool IsRootFrame(const pmx::DisplayFrame &frame) { return frame.special && frame.name == "Root"; }

PmdFrameView PmdViewOfFrames(const std::vector<pmx::DisplayFrame> &frames, std::size_t boneCount,
                             const std::vector<pmx::Morph> &morphs) {
    PmdFrameView view;
    for (std::size_t f = 0; f < frames.size(); ++f) {
        const auto &elements = frames[f].elements;
        for (std::size_t p = 0; p < elements.size(); ++p)
            if (elements[p].target != 0 && Names(elements[p].index, morphs.size()) &&
                morphs[elements[p].index].type == pmx::kVertexMorph)
                view.morphs.push_back({f, p, elements[p].index});
    }
    for (std::size_t f = 0; f < frames.size(); ++f) {
        if (IsRootFrame(frames[f])) continue;
        PmdFrameView::Group group{f, {}};
        const auto &elements = frames[f].elements;
        for (std::size_t p = 0; p < elements.size(); ++p)
            if (elements[p].target == 0 && Names(elements[p].index, boneCount))
                group.bones.push_back({f, p, elements[p].index});
        // FollowGroups thus gets no group without bones, and copies such a frame through.
        if (!group.bones.empty()) view.groups.push_back(std::move(group));
    }
    return view;
}

// Names are compared in this cut form, so frames whose names differ only past the cut count as
// equal.
std::string PmdGroupName(const std::string &utf8) {
    const std::string shown = Shown(utf8);
    return shown.substr(0, SjisCutLength(shown.data(), shown.size(), kGroupNameWidth - 2));
}

bool FollowPmdLists(std::vector<pmx::DisplayFrame> *frames, const std::vector<pmx::Morph> &morphs,
                    std::size_t boneCount, const PmdLists &now, const ListNames &names) {
    bool changed = false;
    PmdFrameView view = PmdViewOfFrames(*frames, boneCount, morphs);
    // What lies past the lists' room is no part of the view and stays.
    if (view.morphs.size() > kPmdListMax) view.morphs.resize(kPmdListMax);
    std::vector<int32_t> wasNames, nowNames;
    for (const FrameEntry &e : view.morphs) wasNames.push_back(NameOf(names.morph, e.index));
    for (int32_t m : now.morphs) nowNames.push_back(NameOf(names.morph, m));
    if (wasNames != nowNames) {
        // FollowEntries finishes before HouseMorphs starts, as arguments are evaluated first.
        // Morphs are left for HouseMorphs only when the frames listed none before.
        HouseMorphs(frames, FollowEntries(frames, view.morphs, wasNames, now.morphs, nowNames, 1));
        // Elements have moved and a frame may have been put in, so the old positions no longer
        // hold.
        view = PmdViewOfFrames(*frames, boneCount, morphs);
        changed = true;
    }
    if (view.groups.size() > kPmdListMax) view.groups.resize(kPmdListMax);
    // Equal counts come first, so that g may index both lists below.
    bool same = view.groups.size() == now.groups.size();
    for (std::size_t g = 0; same && g < now.groups.size(); ++g)
        same = PmdGroupName((*frames)[view.groups[g].frame].name) == now.groups[g].name &&
               GroupBoneNames(view.groups[g], names) == ListBoneNames(now.groups[g], names);
    if (!same) {
        FollowGroups(frames, view.groups, now, names);
        changed = true;
    }
    return changed;
}

}  // namespace pmd
