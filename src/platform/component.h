// The component model: an owner destroys what it owns (last created first), and components that may hold
// a reference to one being destroyed receive a removal notice before it goes.
#pragma once

#include <string>
#include <vector>

class TComponent;

enum TOperation { opInsert, opRemove };

class TComponent {
public:
    explicit TComponent(TComponent* AOwner);
    virtual ~TComponent();
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return FOwner; }
    const std::string& Name() const { return FName; }
    void SetName(const std::string& Value) { FName = Value; }
    const std::vector<TComponent*>& Components() const { return FComponents; }

    // Asks for a removal notice when AComponent is destroyed (and sends one the other way too).
    void FreeNotification(TComponent* AComponent);
    void RemoveFreeNotification(TComponent* AComponent);

    // Called for every component this one may reference when that component is being destroyed.
    virtual void Notification(TComponent* AComponent, TOperation Operation);

    // Sends the removal notices, then destroys the component. Owners destroy what they own this way, so
    // the notices arrive while the component is still whole. Deleting a component directly sends the
    // notices from the base destructor, when only the base remains: do that only while no run uses it.
    static void Free(TComponent* AComponent);

private:
    void SendRemovalNotices();
    void InsertComponent(TComponent* AComponent);
    void RemoveComponent(TComponent* AComponent);

    TComponent* FOwner;
    std::string FName;
    bool FNoticesSent = false;
    std::vector<TComponent*> FComponents;
    std::vector<TComponent*> FFreeNotifies;
};
