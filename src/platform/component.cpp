/*
 * Keeps the ownership tree and the two-way notice links between components. A constructor enters
 * the component in its owner's list; the destructor sends the notices, frees the children and
 * leaves that list. SendRemovalNotices also cuts the links on both sides, so that no notice list
 * keeps a pointer to a destroyed component.
 */
#include "platform/component.h"

#include <algorithm>

TComponent::TComponent(TComponent* AOwner) : FOwner(AOwner) {
    if (FOwner != nullptr)
        FOwner->InsertComponent(this);
}

TComponent::~TComponent() {
    SendRemovalNotices();
    // Each child's destructor takes it out of FComponents through RemoveComponent, which is what
    // ends the loop: children A, B, C go as C, B, A.
    while (!FComponents.empty())
        Free(FComponents.back());
    if (FOwner != nullptr)
        FOwner->RemoveComponent(this);
}

void TComponent::Free(TComponent* AComponent) {
    if (AComponent == nullptr)
        return;
    AComponent->SendRemovalNotices();
    delete AComponent;
}

void TComponent::SendRemovalNotices() {
    // Free comes here first and the destructor again; the flag makes the second pass do nothing.
    if (FNoticesSent)
        return;
    FNoticesSent = true;
    // Those that asked for a notice, then the owner and its other components, as a form tells its
    // components about any of them going.
    std::vector<TComponent*> notify = FFreeNotifies;
    if (FOwner != nullptr) {
        notify.push_back(FOwner);
        for (TComponent* sibling : FOwner->FComponents)
            if (sibling != this)
                notify.push_back(sibling);
    }
    std::vector<TComponent*> done;
    // The base Notification edits FFreeNotifies through RemoveFreeNotification, so the loop walks
    // the copy. A sibling that also asked for a notice is in it twice, and done limits it to one.
    for (TComponent* target : notify) {
        if (std::find(done.begin(), done.end(), target) != done.end())
            continue;
        done.push_back(target);
        target->Notification(this, opRemove);
    }
    for (TComponent* other : FFreeNotifies) {
        auto& list = other->FFreeNotifies;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    FFreeNotifies.clear();
}

void TComponent::FreeNotification(TComponent* AComponent) {
    if (AComponent == nullptr || AComponent == this)
        return;
    if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent) == FFreeNotifies.end())
        FFreeNotifies.push_back(AComponent);
    // The link is stored on both sides so that whichever component goes first can find the other
    // and erase itself there.
    if (std::find(AComponent->FFreeNotifies.begin(), AComponent->FFreeNotifies.end(), this) ==
        AComponent->FFreeNotifies.end())
        AComponent->FFreeNotifies.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
    if (AComponent == nullptr)
        return;
    FFreeNotifies.erase(std::remove(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent),
                        FFreeNotifies.end());
    auto& other = AComponent->FFreeNotifies;
    other.erase(std::remove(other.begin(), other.end(), this), other.end());
}

void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
    if (Operation == opRemove)
        RemoveFreeNotification(AComponent);
}

void TComponent::InsertComponent(TComponent* AComponent) {
    FComponents.push_back(AComponent);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
    FComponents.erase(std::remove(FComponents.begin(), FComponents.end(), AComponent), FComponents.end());
}
