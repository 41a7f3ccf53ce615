#pragma once
// FlakyReader: a simulated card reader that stops taking changes, or loses the card, when told.

#include "cards/QXKVU.h"
#include "cards/ReaderLibrary.h"
#include "cards/SimulatedReader.h"

#include <memory>

// The simulated reader, except that it stops taking changes once a set
// number went through: a card that fails half-way through an operation, or
// that cannot be put back afterwards. Reading goes on as before. It can also
// let the card leave the reader right after a set number of changes went
// through, before anything reads it back, or once the changes went through
// and were read back, the next time the reader is asked which card lies on
// it (an undo asks first), or refuse one change only, the ones before and
// after going through. (Setting a value block goes through write.)
class FlakyReader : public SimulatedReader
{
public:
    int changesLeft = -1; // no limit
    int leaveAfter = -1;  // changes until the card is taken away; never when negative
    int refuseOnly = 0;   // the change (counted from 1) refused once; none when 0
    QString layInstead;   // with leaveAfter: the dump file of the card laid in its place
    // Taken away at the first look for the card after a change made since it was set.
    bool leaveAtNextLook = false;

    bool card(QByteArray &serial) override
    {
        if (leaveAtNextLook && m_changedSinceSet) {
            leaveAtNextLook = m_changedSinceSet = false;
            SimulatedReader::takeAway(SimulatedReader::cardFolder());
        }
        return SimulatedReader::card(serial);
    }
    bool write(int block, const QByteArray &data) override
    {
        return take() && left(SimulatedReader::write(block, data));
    }
    bool increment(int block, qint32 amount) override
    {
        return take() && left(SimulatedReader::increment(block, amount));
    }
    bool decrement(int block, qint32 amount) override
    {
        return take() && left(SimulatedReader::decrement(block, amount));
    }

private:
    bool take()
    {
        if (refuseOnly > 0 && --refuseOnly == 0)
            return false;
        if (changesLeft == 0)
            return false;
        if (changesLeft > 0)
            --changesLeft;
        return true;
    }
    bool left(bool changed)
    {
        if (changed && leaveAtNextLook)
            m_changedSinceSet = true;
        if (changed && leaveAfter > 0 && --leaveAfter == 0) {
            if (layInstead.isEmpty())
                SimulatedReader::takeAway(SimulatedReader::cardFolder());
            else
                SimulatedReader::layDown(SimulatedReader::cardFolder(), layInstead);
        }
        return changed;
    }
    bool m_changedSinceSet = false;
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
