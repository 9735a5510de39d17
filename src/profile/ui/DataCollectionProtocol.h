#pragma once

// What a list cell asks of its screen: reload the list.
class DataCollectionProtocol {
public:
    virtual ~DataCollectionProtocol() = default;
    virtual void updateCollection() = 0;
};
