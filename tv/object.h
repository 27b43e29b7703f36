// The root of every framework object: shutDown() then delete, through destroy().
#pragma once

class TObject {
public:
    virtual ~TObject() = default;
    // Releases links to other objects before deletion (a group destroys its subviews here).
    virtual void shutDown() {}
    static void destroy(TObject* o) {
        if (o) {
            o->shutDown();
            delete o;
        }
    }
};
