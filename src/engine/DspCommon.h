#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace vnx::engine
{

// gain = exp(dB * dbToGainFactor)
extern const double dbToGainFactor;

constexpr double pi = 3.14159265358979323846;

inline uint32_t roundUpTo(uint32_t n, uint32_t multiple) { return (n + multiple - 1) / multiple * multiple; }

// Zero-filled block whose start is 16-byte aligned; the raw allocation is kept just before the start.
template <typename T>
class AlignedBlock
{
public:
    AlignedBlock() = default;
    explicit AlignedBlock(size_t count) { allocate(count); }
    ~AlignedBlock() { release(); }

    AlignedBlock(const AlignedBlock&) = delete;
    AlignedBlock& operator=(const AlignedBlock&) = delete;
    AlignedBlock(AlignedBlock&& other) noexcept { swap(other); }
    AlignedBlock& operator=(AlignedBlock&& other) noexcept
    {
        if (this != &other)
        {
            release();
            swap(other);
        }
        return *this;
    }

    void allocate(size_t count)
    {
        release();
        void* raw = std::calloc(count * sizeof(T) + 23, 1);
        if (raw == nullptr)
            throw std::bad_alloc();
        auto start = (reinterpret_cast<uintptr_t>(raw) + 8 + 15) & ~uintptr_t(15);
        reinterpret_cast<void**>(start)[-1] = raw;
        data_ = reinterpret_cast<T*>(start);
        size_ = count;
    }

    void release()
    {
        if (data_ != nullptr)
            std::free(reinterpret_cast<void**>(data_)[-1]);
        data_ = nullptr;
        size_ = 0;
    }

    void fill(T value)
    {
        for (size_t i = 0; i < size_; ++i)
            data_[i] = value;
    }

    T* data() { return data_; }
    const T* data() const { return data_; }
    size_t size() const { return size_; }
    T& operator[](size_t i) { return data_[i]; }
    const T& operator[](size_t i) const { return data_[i]; }

private:
    void swap(AlignedBlock& other) noexcept
    {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
    }

    T* data_ = nullptr;
    size_t size_ = 0;
};

// Dot product with four partial sums (vectorises as two-wide pairs).
inline double dotProduct(const double* a, const double* b, uint32_t n)
{
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    uint32_t i = 0;
    for (; i + 4 <= n; i += 4)
    {
        s0 += a[i] * b[i];
        s1 += a[i + 1] * b[i + 1];
        s2 += a[i + 2] * b[i + 2];
        s3 += a[i + 3] * b[i + 3];
    }
    for (; i < n; ++i)
        s0 += a[i] * b[i];
    return (s0 + s2) + (s1 + s3);
}

// Shared taps against interleaved (left, right) frames.
inline void dotProductFrames(const double* taps, const double* frames, uint32_t n, double& left, double& right)
{
    double l0 = 0.0, r0 = 0.0, l1 = 0.0, r1 = 0.0;
    uint32_t i = 0;
    for (; i + 2 <= n; i += 2)
    {
        l0 += taps[i] * frames[2 * i];
        r0 += taps[i] * frames[2 * i + 1];
        l1 += taps[i + 1] * frames[2 * i + 2];
        r1 += taps[i + 1] * frames[2 * i + 3];
    }
    for (; i < n; ++i)
    {
        l0 += taps[i] * frames[2 * i];
        r0 += taps[i] * frames[2 * i + 1];
    }
    left = l0 + l1;
    right = r0 + r1;
}

inline float dotProductFloat(const float* a, const float* b, uint32_t n)
{
    float s0 = 0.0f, s1 = 0.0f, s2 = 0.0f, s3 = 0.0f;
    uint32_t i = 0;
    for (; i + 4 <= n; i += 4)
    {
        s0 += a[i] * b[i];
        s1 += a[i + 1] * b[i + 1];
        s2 += a[i + 2] * b[i + 2];
        s3 += a[i + 3] * b[i + 3];
    }
    for (; i < n; ++i)
        s0 += a[i] * b[i];
    return (s0 + s2) + (s1 + s3);
}

} // namespace vnx::engine
