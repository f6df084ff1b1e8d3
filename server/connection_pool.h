#pragma once
// Database connections shared by the server's threads: a thread borrows one for a request and
// gives it back; a connection found broken is dropped and a new one made at the next borrow.

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

template <typename Connection>
class ConnectionPool {
 public:
  using Factory = std::function<std::unique_ptr<Connection>()>;

  ConnectionPool(Factory factory, std::size_t size) : factory_(std::move(factory)), size_(size) {}

  class Borrowed {
   public:
    Borrowed(ConnectionPool& pool, std::unique_ptr<Connection> connection)
        : pool_(pool), connection_(std::move(connection)) {}
    ~Borrowed() { pool_.GiveBack(std::move(connection_), broken_); }
    Borrowed(const Borrowed&) = delete;
    Borrowed& operator=(const Borrowed&) = delete;
    Connection& operator*() { return *connection_; }
    Connection* operator->() { return connection_.get(); }
    // The connection is not given back: the pool makes another in its place.
    void Broken() { broken_ = true; }

   private:
    ConnectionPool& pool_;
    std::unique_ptr<Connection> connection_;
    bool broken_ = false;
  };

  // Waits for a free connection, making one when fewer than `size` exist; the factory's
  // exception, when it cannot, reaches the caller and the place stays free.
  Borrowed Borrow() {
    std::unique_lock lock(mutex_);
    freed_.wait(lock, [&] { return !idle_.empty() || made_ < size_; });
    if (!idle_.empty()) {
      std::unique_ptr<Connection> connection = std::move(idle_.back());
      idle_.pop_back();
      return Borrowed(*this, std::move(connection));
    }
    ++made_;
    lock.unlock();
    try {
      return Borrowed(*this, factory_());
    } catch (...) {
      lock.lock();
      --made_;
      freed_.notify_one();
      throw;
    }
  }

 private:
  void GiveBack(std::unique_ptr<Connection> connection, bool broken) {
    std::lock_guard lock(mutex_);
    if (broken || !connection) {
      --made_;
      connection.reset();
    } else {
      idle_.push_back(std::move(connection));
    }
    freed_.notify_one();
  }

  Factory factory_;
  std::size_t size_;
  std::mutex mutex_;
  std::condition_variable freed_;
  std::vector<std::unique_ptr<Connection>> idle_;
  std::size_t made_ = 0;
};
