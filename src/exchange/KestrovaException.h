#pragma once

#include <QHashFunctions>
#include <QString>
#include <cstddef>
#include <exception>
#include <functional>

// The application's one error type: a case without payload, whose text form is its message.
class KestrovaException : public std::exception {
public:
    enum Case {
        responseProblem,
        decodingProblem,
        badJSON,
        otherProblem,
        badUsername,
        badPassword,
        badBarrier,
        badUserUID,
        emptyCarNumber,
        emptyName,
        emptyEmail,
        emptyPassword,
        emptyPasswordNew,
        emptyPasswordRepeat,
        lengthNewPassword,
        uncurrectPasswordRepeat,
        emptyDateFrom,
        emptyTimeFrom,
        emptyDateTo,
        emptyTimeTo,
        emptyBarrierIDs,
        emptyComment,
    };
    static constexpr int caseCount = emptyComment + 1;

    KestrovaException(Case c) : m_case(c) {} // NOLINT: thrown as `throw KestrovaException::badJSON`

    Case kind() const { return m_case; }
    // The user's message of the case.
    QString message() const;
    QString toString() const { return message(); }
    // The case's name as written in code ("badJSON").
    const char* name() const;
    const char* what() const noexcept override;

    friend bool operator==(const KestrovaException& a, const KestrovaException& b) { return a.m_case == b.m_case; }
    friend bool operator!=(const KestrovaException& a, const KestrovaException& b) { return a.m_case != b.m_case; }

private:
    Case m_case;
};

inline size_t qHash(const KestrovaException& e, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(e.kind()), seed);
}

template <> struct std::hash<KestrovaException> {
    size_t operator()(const KestrovaException& e) const noexcept
    {
        return std::hash<int>()(static_cast<int>(e.kind()));
    }
};
