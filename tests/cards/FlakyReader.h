#pragma once
#include "cards/QXKVU.h"
#include "cards/ReaderLibrary.h"
#include "cards/SimulatedReader.h"

#include <memory>

// The simulated reader, except that it stops taking changes once a set
// number went through: a card that fails half-way through an operation, or
// that cannot be put back afterwards. Reading goes on as before.
class FlakyReader : public SimulatedReader
{
public:
    int changesLeft = -1; // no limit

    bool write(int block, const QByteArray &data) override { return take() && SimulatedReader::write(block, data); }
    bool increment(int block, qint32 amount) override { return take() && SimulatedReader::increment(block, amount); }
    bool decrement(int block, qint32 amount) override { return take() && SimulatedReader::decrement(block, amount); }

private:
    bool take()
    {
        if (changesLeft == 0)
            return false;
        if (changesLeft > 0)
            --changesLeft;
        return true;
    }
};

// Puts a FlakyReader in place of the simulated reader (open, on the same card
// folder) for the life of the scope, then the plain simulated reader again.
class FlakyReaderScope
{
public:
    FlakyReaderScope()
    {
        auto owned = std::make_unique<FlakyReader>();
        reader = owned.get();
        ReaderLibrary::setDriver(std::move(owned));
        QXKVU::OpenDvr();
    }
    ~FlakyReaderScope()
    {
        ReaderLibrary::setDriver(std::make_unique<SimulatedReader>());
        QXKVU::OpenDvr();
    }
    FlakyReaderScope(const FlakyReaderScope &) = delete;
    FlakyReaderScope &operator=(const FlakyReaderScope &) = delete;

    FlakyReader *reader;
};
